// The player's and the sysop's help pages.
//
// A page is fixed text shown in the help area, rows 15 to 21, under the section bar of the
// menu that opened it (row 14, which stays). It is shown screen by screen, each screen
// followed by "Press [ENTER] to continue..." on the prompt line.
#pragma once

// Text rows of one screen below its heading (or below the kept title).
constexpr int HELP_SCREEN_LINES = 5;

// One screen of a page. Its text rows are stored without the five-blank indent that the
// display adds; "" is a blank row, and a null entry ends the screen early (the rest of the
// help area is cleared all the same).
struct HelpScreen {
    const char *heading;                   // bold topic heading; null: none. The first
                                           // screen's heading is always the page title.
    const char *lines[HELP_SCREEN_LINES];  // text rows, at most 71 characters each
};

enum HelpLayout {
    HELP_REDRAWS_TOP = 0,   // every screen is written from row 15: heading and a blank row,
                            // or, without a heading, one blank row
    HELP_KEEPS_TITLE = 1,   // later screens are written from row 17, under the title and the
                            // blank row of the first screen, which stay on screen
};

struct HelpPage {
    const char *title;           // heading of the first screen, ends in "..."
    int layout;                  // HelpLayout
    const HelpScreen *screens;
    int screen_count;
};

// Runs the main help menu (marker on "General Information" on entry, then on the entry last
// chosen): entries 0-5 show main_help_pages, then the menu and its prompt are drawn again;
// returns on "Exit Help". The caller redraws its own menu. A fatal session event ends the
// session.
void help_menu();
// The same for the trading help menu and trading_help_pages.
void trading_help_menu();

// Shows the page screen by screen; every screen clears the rows it writes down to row 21,
// so nothing of the menu or of the previous screen remains, and ends with wait_for_enter.
// Headings are bold ("\x1b[1;37;40m" in graphics mode 2, "\x1b[1m" otherwise), then the
// attributes are reset. A fatal session event during a pause ends the session; a five-minute
// warning counts as the caller's Enter.
void show_help_page(const HelpPage *page);

// The pages, in menu order.
extern const HelpPage *const main_help_pages[6];
extern const HelpPage *const trading_help_pages[6];
extern const HelpPage *const editor_help_pages[6];

// Index of each editor menu's page in editor_help_pages.
enum EditorHelpPage {
    EDITOR_HELP_GENERAL = 0,           // editor main menu, "Editor Help"
    EDITOR_HELP_PLAYER = 1,            // player editor, "Help edit"
    EDITOR_HELP_HOLDINGS = 2,          // holdings editor
    EDITOR_HELP_COMPANY = 3,           // company editor
    EDITOR_HELP_COMPANY_PROFILE = 4,   // company profile editor
    EDITOR_HELP_COMPANY_STOCKS = 5,    // company stocks editor
};
