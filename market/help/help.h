// The player's and the sysop's help pages.
#pragma once

void help_menu();
void trading_help_menu();

struct HelpPage;                             // one page: its screens of text
void show_help_page(const HelpPage *page);   // ends the session on a fatal event

// The pages, in menu order.
extern const HelpPage *const main_help_pages[6];
extern const HelpPage *const trading_help_pages[6];
extern const HelpPage *const editor_help_pages[6];
