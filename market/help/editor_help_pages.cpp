// The sysop's help pages, one for each editor menu. Texts are stored without the five-blank
// indent that the display adds. Spelling and wording are the game's own and stay as they are.
#include "market/help/help.h"

namespace {

// Constant text for the editor's help, with no behaviour beyond counting array elements at compile
// time. Each menu has an array of screens, and a page record joins that array to its title, layout
// and length. The pointer table at the end is the way in from other code: an index selects a page,
// and show_help_page walks its screens from first to last. The arrays and records have internal
// linkage, so they can be reached only through that table. Screen counts are deduced from the
// array types, so adding or removing a screen needs no number changed by hand.
template <int N>
constexpr int count_of(const HelpScreen (&)[N]) { return N; }

}  // namespace

namespace {

// editor main menu, entry "Editor Help"
// clang-format off
const HelpScreen GENERAL_EDITING_SCREENS[] = {
    {nullptr, {
        "The main edit menu provides you with the ability to edit both",
        "player information and company information.  If at anytime you",
        "wish to return the company information to its original setup, all",
        "you need do is delete the market.dat file.",
    }},
    {nullptr, {
        "In general, the editor commands are straight forward and easy to use.",
        "Two additional keys are supported in the main player edit menu and",
        "the main company edit menu.  The PgUp (9) key will select the previous",
        "player or company, while the PgDn (3) key will select the next player",
        "or company.",
    }},
};
// The title is given here and not in the array because the first screen takes its heading from the
// page, which is why that screen's own heading is null. The second screen has a null heading too,
// but there it really means no heading: row 15 is left blank and the five text rows land on rows
// 16 to 20. The count comes out as 2, so the reader presses Enter twice to get through the page.
const HelpPage GENERAL_EDITING = {
    "General Editing...", HELP_REDRAWS_TOP,
    GENERAL_EDITING_SCREENS, count_of(GENERAL_EDITING_SCREENS),
};

// player editor, entry "Help edit"
const HelpScreen PLAYER_INFORMATION_EDITOR_SCREENS[] = {
    {nullptr, {
        "The player editor will allow you to view and edit all pertinent",
        "information about the players.  The player to edit is selected",
        "using the PgUp and PgDn keys.  The remaining fields here edit",
        "various player information, and the Player Holding menu entry",
        "enter a sub-menu to edit the current players holdings.",
    }},
    {nullptr, {
        "The following screens describe the player fields that may be edited",
        "from this menu.  Pressing the ENTER key will leave a field unchanged.",
        "",
        "",
        "",
    }},
    {"Player Name...", {
        "The player name field identifies the BBS user whose record you",
        "are currently examining.  Normally it will not be necessary to",
        "modify this field, but the function is supplied here for uniformaty.",
        "The player name may be from 1 to 31 characters in length.  Case",
        "is ignored when testing the player name field.",
    }},
    {"Last Date Played...", {
        "This filed is only used to determine the last time a user played",
        "MARKET.  When a user has not played for 30 days he/she will be",
        "deleted from the game.  So if you want to delete a user record set",
        "this filed to something like 'Jan 01 1900'.  The date is always",
        "formatted as MMM DD YYYY.",
    }},
    {"Last Date Traded...", {
        "The field is used to record the last date the player traded",
        "stocks.  Since players may only trade on session per day, if",
        "this field is set to the current date then the player will be",
        "unable to trade stocks untill the next date.  Again, the date",
        "is stored as MMM DD YYYY.",
    }},
    {"Graphics Mode...", {
        "The graphics mode field controls the way a player views the game.",
        "It may be set to a value between 0 and 2.  A value of 0 indicates",
        "that only ASCII characters are to be used.  A value of 1 indicates",
        "that the extended IBM character set will be used.  A value of 2",
        "indicates the extended IBM character set and color will be used.",
    }},
    {"Stock Holdings...", {
        "This is not a field but is a command.  It will provide you access",
        "to a sub-menu where you can edit a players cash and stock holdings.",
        "Detailed help on those fields are provided within that menu.",
        "",
        "",
    }},
};
// Seven screens: two without a heading of their own, then one for each of five topics. The title
// shows on the first screen only, since this layout rewrites from row 15 each time and a topic
// heading such as "Player Name..." takes its place. Limits quoted in the rows, such as 1 to 31
// characters or a mode from 0 to 2, are plain text. Nothing here ties them to the editor's input
// checks, so a change to a limit has to be made in the wording as well.
const HelpPage PLAYER_INFORMATION_EDITOR = {
    "Player Information Editor...", HELP_REDRAWS_TOP,
    PLAYER_INFORMATION_EDITOR_SCREENS, count_of(PLAYER_INFORMATION_EDITOR_SCREENS),
};

// holdings editor, entry "Help edit"
const HelpScreen PLAYER_HOLDINGS_EDITOR_SCREENS[] = {
    {nullptr, {
        "The player holdings edit menu will allow you to examine and",
        "modify the players current cash and stock holdings.  The PgUp",
        "and PgDn keys are used to select the company.  The following",
        "screens will provide detailed help on the fields in this menu.",
    }},
    {"Player Money...", {
        "The player money field shows the current amount of money that the",
        "player has.  This field may be set to any value 0 or greater.",
        "",
        "",
        "",
    }},
    {"Options...", {
        "The options field is used to change the number of options the.",
        "player holds in the currently selected company.  This field may",
        "be set to any value 0 or greater.  This field will not be editable",
        "if the currently selected company does not trade options.",
        "",
    }},
    {"Common Stock...", {
        "The common stock field is used to change the number of common shares",
        "the player holds in the currently selected company.  This field may",
        "be set to any value 0 or greater.  This field will also allow editing",
        "of the number of short shares a player has and the price at which they",
        "traded.  Access is denied if company does not trade common stock.",
    }},
    {"Preferred...", {
        "The preferred field is used to change the number of preferred",
        "shares the player holds in the currently selected company.  This",
        "filed may be set to any value 0 or greater.  This field cannot",
        "be edited if the currently selected company does not trade",
        "preferred shares.",
    }},
    {"Bonds...", {
        "The bonds field is used to change the number of bonds the.",
        "player holds in the currently selected company.  This field may",
        "be set to any value 0 or greater.  This field will not be editable",
        "if the currently selected company does not trade bonds.",
        "",
    }},
};
// Six screens: the introduction, then money and the four kinds of holding. A topic with a heading
// uses the whole help area: heading on row 15, a blank row 16, text on rows 17 to 21. Five strings
// are therefore the most one screen can hold, and a sixth would not compile because the lines
// array has HELP_SCREEN_LINES elements. Text that outgrows its screen, as "Common Stock..." would
// with one more row, has to continue in a new array element.
const HelpPage PLAYER_HOLDINGS_EDITOR = {
    "Player Holdings Editor...", HELP_REDRAWS_TOP,
    PLAYER_HOLDINGS_EDITOR_SCREENS, count_of(PLAYER_HOLDINGS_EDITOR_SCREENS),
};

// company editor, entry "Help edit"
const HelpScreen COMPANY_EDITOR_SCREENS[] = {
    {nullptr, {
        "The company editor provides you with the ability to view and",
        "edit company stock information as well a market trends.  The",
        "following screens will detail the various fields and menu entries",
        "used in this menu.",
    }},
    {"General Trend...", {
        "The general trend field contains the overall market trend",
        "for the next day.  The general trend has an effect on each stock",
        "performance when coupled with the particular stocks trend.  This",
        "field may be set to a value between 0 (a bear market) and 9 (a",
        "bull market).",
    }},
    {"Company Profile...", {
        "This menu entry is a command and not it a field.  It will",
        "Provide you access to the company profile editor.  That menu",
        "will provide access to editing things like the companies name,",
        "exchange symbol, and history.  Detailed help is available within",
        "that menu.",
    }},
    {"Company Stock...", {
        "This menu entry is also a command and not a field.  It will",
        "provide you access to the company stocks menu where you can",
        "examine and modify the various stocks traded by the company.",
        "Detailed help is available within that menu.",
        "",
    }},
};
// The introduction gives only four strings. Aggregate initialization sets the missing fifth
// pointer to null, which ends that screen after its fourth row. Leaving strings out is thus
// allowed at the end of a screen only: a null placed between two rows would hide those after it,
// so a gap in the middle must be written as "".
const HelpPage COMPANY_EDITOR = {
    "Company Editor...", HELP_REDRAWS_TOP,
    COMPANY_EDITOR_SCREENS, count_of(COMPANY_EDITOR_SCREENS),
};

// company profile editor, entry "Help edit"
const HelpScreen COMPANY_PROFILE_EDITOR_SCREENS[] = {
    {nullptr, {
        "The company profile edit menu provides you the ability to view",
        "and modify the selected companies profile information.  The",
        "various fields are detailed below.",
        "",
    }},
    {"Company Name...", {
        "This field contains the name of the company you currently have",
        "selected to edit.  This field should not normally be changed,",
        "but you may change it if you like.  This field contains from 1",
        "to 31 characters.",
        "",
    }},
    {"Exchange Symbol...", {
        "This field contains the currently selected companies",
        "exchange symbol.  This symbol is the one displayed at the left",
        "edge of the main display screen.  The exchange sysbol must be",
        "exactly three characters in length.  You will most likely want to",
        "change this field if you change the company name.",
    }},
    {"Company Type...", {
        "This field contain the currently selected stocks company",
        "type.  This field is only used for reference and has no bearing",
        "on the game.  The values allowed in this field are '0' for a",
        "speculative stock, '1' for a mutual fund, and '2' for a blue",
        "chip stock.",
    }},
};
// The introduction here spells out its fifth row as "", where the company editor's page leaves it
// out. Both look the same to the reader, because the rest of the help area is cleared when a
// screen ends early. When rewording a row, keep it within 71 characters: the display adds five
// blanks in front, which brings the longest row to 76 columns.
const HelpPage COMPANY_PROFILE_EDITOR = {
    "Company Profile Editor...", HELP_REDRAWS_TOP,
    COMPANY_PROFILE_EDITOR_SCREENS, count_of(COMPANY_PROFILE_EDITOR_SCREENS),
};

// company stocks editor, entry "Help edit"
const HelpScreen COMPANY_STOCKS_EDITOR_SCREENS[] = {
    {nullptr, {
        "The company stocks editor menu provides you access to view and",
        "modify the various stocks traded by each company.  The fields",
        "available for editing are detailed in the following pages.",
        "",
    }},
    {"Options...", {
        "The options field will allow you to modify the total number",
        "of options the company has, the current number available for",
        "trading (those not held by players), the current price of options,",
        "the starting price (used after a crash), and also the option",
        "conversion price.",
    }},
    {"Common Stock...", {
        "The common field will allow you to modify the total number",
        "of common shares the company has, the current number available for",
        "trading (those not held by players), the current price of common,",
        "the starting price (used after a crash), and also the price at",
        "which common stock will split 2 for 1.",
    }},
    {"Preferred...", {
        "The preferred field will allow you to modify the total number",
        "of preferred shares the company has, the current number available",
        "for trading (those not held by players), the current price of",
        "preferrd, and the starting price (used after a crash).",
        "",
    }},
    {"Bonds...", {
        "The bonds field will allow you to modify the total number",
        "of bonds the company has, the current number available for",
        "trading (those not held by players), the current price of bonds,",
        "the starting price (used after a crash), and also the guaranteed",
        "maturity price.",
    }},
};
// Several headings match those of the holdings page, for example "Options..." and "Bonds...", but
// the subject differs: there the rows describe what one player holds, here the company's totals,
// the amount still available and the prices. The two arrays share no text, so a correction to one
// topic does not reach its namesake. The count is 5, one introduction and four kinds of stock.
const HelpPage COMPANY_STOCKS_EDITOR = {
    "Company Stocks Editor...", HELP_REDRAWS_TOP,
    COMPANY_STOCKS_EDITOR_SCREENS, count_of(COMPANY_STOCKS_EDITOR_SCREENS),
};
// clang-format on

}   // namespace

// The order must match the EditorHelpPage values, since callers index by them:
// EDITOR_HELP_COMPANY_STOCKS is 5 and has to find the stocks page last. The compiler does not
// check this, and swapped entries would simply open the wrong help. With the bound fixed at 6, a
// dropped entry would compile and leave a null pointer at the end, while an added one needs the
// bound raised here and in help.h. A const array at namespace scope is normally private to its
// source file; the extern declaration in help.h is what makes this one linkable from elsewhere.
const HelpPage *const editor_help_pages[6] = {
    &GENERAL_EDITING,
    &PLAYER_INFORMATION_EDITOR,
    &PLAYER_HOLDINGS_EDITOR,
    &COMPANY_EDITOR,
    &COMPANY_PROFILE_EDITOR,
    &COMPANY_STOCKS_EDITOR,
};
