// The player's help pages, opened from the main help menu and the trading help menu.
// Texts are stored without the five-blank indent that the display adds. Spelling and wording
// are the game's own and stay as they are.
#include "market/help/help.h"

namespace {

// Holds constant text for two sets of help pages and the two pointer tables through which the rest
// of the program reaches them. A page is an array of screens plus a HelpPage record giving its
// title, its layout and the array with its length. show_help_page walks that array, writing one
// screen and waiting for Enter before the next, so array order is reading order. count_of takes
// the length from the array's type: adding a screen updates the count by itself, and passing a
// bare pointer does not compile. Nothing here changes at run time.
template <int N>
constexpr int count_of(const HelpScreen (&)[N]) { return N; }

}  // namespace

namespace {

// main help menu, entry "General Information"
// clang-format off
const HelpScreen GENERAL_HELP_SCREENS[] = {
    {nullptr, {
        "Welcome to the world of 'The Vantrelium Stock Exchange'.  'The",
        "Vantrelium Stock Exchange' is not really a game.  Instead, it",
        "is a simplistic simulation of the stock market.",
        "",
        "",
    }},
    {nullptr, {
        "You will be given the opportunity here to make a fortune and",
        "become a great tycoon.  You will be trading in stocks and bonds",
        "and will have the opportunity to sell short when you anticipate",
        "a bad market.",
        "",
    }},
    {nullptr, {
        "In this simulation, a day will represent the equivalent of a",
        "week of real time.  Each month will represent a year.  It is",
        "obvious that the mathmatics of this do not quite balance, but",
        "again this is a simple simulation and these figures make the",
        "bookeeping more simple.",
    }},
    {nullptr, {
        "Each player will compete against others who are playing the exact",
        "same exchange and market conditions.  You will start the simulation",
        "with $2000.00 in cash and 20 shares of common stock.  Your goal",
        "is to make wise investments and build your fortune.",
        "",
    }},
    {nullptr, {
        "You should be able to download the file market.doc from this BBS.",
        "It will contain all the information you will need to play 'The",
        "Vantrelium Stock Exchange'.",
        "",
        "",
    }},
};
// HELP_KEEPS_TITLE makes show_screen start the later screens at row 17, leaving the title on row
// 15 and the blank row 16 as the first screen drew them. Five stored rows therefore fill rows 17
// to 21 exactly. An empty string still takes up a row: on the second screen the four text rows
// land on 17 to 20, and the "" clears row 21. The headings must stay null in this layout, because
// show_screen tests the layout first and would never show them.
const HelpPage GENERAL_HELP = {
    "General Help...", HELP_KEEPS_TITLE,
    GENERAL_HELP_SCREENS, count_of(GENERAL_HELP_SCREENS),
};

// main help menu, entry "Brokers Report"
const HelpScreen BROKERS_REPORTS_SCREENS[] = {
    {nullptr, {
        "The broker command is used to get a prediction of stock trends for",
        "the current day.  There is only a one in three chance that any",
        "information will be found.",
        "",
        "",
    }},
    {nullptr, {
        "The brokers report is not a free service. Each company market",
        "analysis will cost you $30.00.",
        "",
        "",
        "",
    }},
    {nullptr, {
        "It is important to note that like all other people, the broker is not",
        "infallible.  There is about a 3% chance the information you receive",
        "will be false.",
        "",
        "",
    }},
};
// Three screens, so the caller presses Enter three times, the last time to leave the page. The
// text may hold a bare percent sign, as in "3% chance", because show_screen passes each row as an
// argument to "%s" and not as the format itself. Doubling the sign here would put both on the
// screen.
const HelpPage BROKERS_REPORTS = {
    "Brokers Reports...", HELP_KEEPS_TITLE,
    BROKERS_REPORTS_SCREENS, count_of(BROKERS_REPORTS_SCREENS),
};

// main help menu, entry "Company Profile"
const HelpScreen COMPANY_PROFILE_SCREENS[] = {
    {nullptr, {
        "This command will show the profile of the company you specify.  The",
        "company you want to examine is specified via a menu selection.  The",
        "company profile provides the following information:",
        "",
        "",
    }},
    {nullptr, {
        "   1. Full company name              4. Total shares information",
        "   2. Company exchange symbol        5. Current shares available",
        "   3. The class of company           6. Option conversion price",
        "                        7. Guaranteed bond value",
        "",
    }},
    {nullptr, {
        "There are three company types. The first is BLUE CHIP. These are",
        "companies that are very stable.  The stock prices for BLUE CHIP",
        "companies fluctuates very slowly.",
        "",
        "",
    }},
    {nullptr, {
        "The second type is the MUTUAL FUND.  These companies deal primarily",
        "in bonds.  Bond issues have an associated maturity rate. This is",
        "expressed by the bond value. All bonds mature on the first of every",
        "month.",
        "",
    }},
    {nullptr, {
        "The third and last type of company is the SPECULATIVE. These companies",
        "are high risk investments that can yield high profits as well as high",
        "losses.",
        "",
        "",
    }},
    {nullptr, {
        "The total share information shows you how many of each type of shares",
        "the company has issued.  The availablility information tells you how",
        "many are currently for sale on the market (this is the ones not owned",
        "by other players.",
        "",
    }},
    {nullptr, {
        "If the company offers options, then the option conversion price is the",
        "price at which common shares can be purchased when exercising the",
        "options.",
        "",
        "",
    }},
    {nullptr, {
        "If the company offers bonds, then the bond value is the guaranteed",
        "value of a bond when mature. Bonds mature the first of each month.",
        "",
        "",
        "",
    }},
    {nullptr, {
        "You will also be provided with a performance history for each type of",
        "stock the company trades in.  This will be presented in graph form and",
        "will represent the last 10 days of trading.",
        "",
        "",
    }},
};
// The second screen is a two-column list whose alignment lives in the stored blanks. The display
// adds five more in front: items 1 to 3 are stored with three blanks and appear eight in, while
// item 7 is stored with 24 and appears 29 in. Changing the indent shifts the whole list but keeps
// its columns in line. A stored row may have at most 71 characters, since the tests allow 76 with
// the indent, and several rows of this page come close to that.
const HelpPage COMPANY_PROFILE = {
    "Company Profile...", HELP_KEEPS_TITLE,
    COMPANY_PROFILE_SCREENS, count_of(COMPANY_PROFILE_SCREENS),
};

// main help menu, entry "Trade Stocks"
const HelpScreen TRADE_STOCKS_SCREENS[] = {
    {nullptr, {
        "The trade stocks command is used to enter the trading menu.  You",
        "will have access to the commands used for various ways of buying",
        "and selling stocks, bonds, and options.",
        "",
        "Note that you may only trade stocks once per day.",
    }},
};
// With a single screen the layout value has no visible effect, since show_screen looks at it only
// from the second screen on. It starts to matter as soon as a screen is added. The "" in the
// middle is a spacer: the text takes rows 17 to 19, row 20 is cleared and left blank, and the
// closing note lands on row 21. A null pointer in its place would end the screen there and drop
// the note.
const HelpPage TRADE_STOCKS = {
    "Trade Stocks...", HELP_KEEPS_TITLE,
    TRADE_STOCKS_SCREENS, count_of(TRADE_STOCKS_SCREENS),
};

// main help menu, entry "Page SysOp"
const HelpScreen PAGE_SYSOP_SCREENS[] = {
    {nullptr, {
        "The page sysop command will allow you to attempt to page the",
        "BBS SysOp.  This command will only work during the sysop hours.",
        "This command should only be used when you are 'stuck' and need",
        "the sysops assistance.",
        "",
    }},
};
// The title is stored apart from the screens because show_screen takes it from the page for the
// first screen, writes it in bold on row 15 and clears row 16. That is why the first screen's own
// heading stays null: it would not be read.
const HelpPage PAGE_SYSOP = {
    "Page SysOp...", HELP_KEEPS_TITLE,
    PAGE_SYSOP_SCREENS, count_of(PAGE_SYSOP_SCREENS),
};

// main help menu, entry "Change Graphics"
const HelpScreen CHANGE_GRAPHICS_SCREENS[] = {
    {nullptr, {
        "The change graphics command will allow you to switch between",
        "the three graphics modes.  In no graphics mode, all characters",
        "displayed are standard ANSII characters.  In IBM graphics mode",
        "the IBM extended character set is used.  In IBM color graphics",
        "mode the IBM extended character set is used as well as ANSI color.",
    }},
};
// Five full rows run from 17 to 21, so show_screen returns 22 and the clearing loop in
// show_help_page has nothing left to do. There is no room for a sixth row under the title; longer
// text needs another screen.
const HelpPage CHANGE_GRAPHICS = {
    "Change Graphics...", HELP_KEEPS_TITLE,
    CHANGE_GRAPHICS_SCREENS, count_of(CHANGE_GRAPHICS_SCREENS),
};

// trading help menu, entry "General Trading"
const HelpScreen TRADING_STOCKS_SCREENS[] = {
    {nullptr, {
        "The trade stocks menu provides you with a variety of commands to",
        "buy and sell stocks.  You will only be allowed to trade stocks",
        "once per day, so once you have had a trading session you will not",
        "be able to reenter 'The Vantrelium Stock Exchange'.",
    }},
    {nullptr, {
        "There are three different company types in the game. The first type",
        "is know as 'speculative'.  These companies are usually new companies",
        "or those involved in high volatile businesses.  These stocks will have",
        "a tendancy to change price very quickly.  You can make a fortune or",
        "lose one literally overnight.",
    }},
    {nullptr, {
        "The second type of company is know as a 'blue chip'. These companies",
        "are usually well established stable companies.  Their stocks are much",
        "less likely to be effected by large market swings.  The disadvantage",
        "of course is that since the prices are likely to stay stable, the stock",
        "is not likely to make you a lot of money in a short time.",
    }},
    {nullptr, {
        "The third and last company type is the 'mutual fund'.  These companies",
        "make their money by putting their money into a variety of investments.",
        "In the game, mutual funds will only offer secured bonds.",
        "",
        "",
    }},
    {nullptr, {
        "There are four different stock types used in the game.  The first",
        "of these is the 'option'.  An option, or warrent, is not actually a",
        "stock, instead it is the right to buy stocks later at a fixed price.",
        "Check the 'convert price' in the company profile to see at what price",
        "the common shares may be purchased.",
    }},
    {nullptr, {
        "In the real world, options have a time limit which could range",
        "from a few days to several years.  For the sake of bookeeping in the",
        "game, options will never expire.  You may want to keep track of your",
        "option purchase prices in order to calculate whether you are making",
        "a profit.",
    }},
    {nullptr, {
        "The second type of stock is the 'common share'.  Common stocks are",
        "The most widely available stocks in the game.  These represent a",
        "part ownership in the company.",
        "",
        "",
    }},
    {nullptr, {
        "The third type of stock is the 'preferred share'.  These shares",
        "are generally more secure than the common shares.  This is reflected",
        "in the game by the fact that a companies preferred shares will never",
        "drop below the price of the companies common stock.",
        "",
    }},
    {nullptr, {
        "The fourth and final stock type is the 'bond'.  Bonds are not",
        "realy stocks either as the impart no ownership.  Instead they are a",
        "type of loan to the company.  There are many classes and types of bonds",
        "in the real world.  In this game only secured bonds will be used.",
        "Bonds will be worth their maturity price at the end of each month.",
    }},
    {nullptr, {
        "On occasion you will see a few other developments in the game. The",
        "first and least pleasant of these is the 'stock crash'.  Once a",
        "companies stock crashes, then all issues of that stock become wortless",
        "and will be removed from the players stock portfolio.  The stock will",
        "then be reborn at a new price (we don't have unlimited companies).",
    }},
    {nullptr, {
        "The second occurrance will be a 'stock split'.  These take place",
        "when a company feels that its stock price is too high.  All stock",
        "splits in the game will be '2 for 1', in other words, the price will",
        "be halved, and all shares will be doubled.",
        "",
    }},
    {nullptr, {
        "The remaining help subjects in this menu will detail the various",
        "ways of trading stock provided in the game.",
        "",
        "Note that, unlike the real world, there are absolutely no broker",
        "fees of any type in the game.",
    }},
};
// HELP_REDRAWS_TOP with null headings makes each later screen blank row 15, which removes the
// title, and start its text on row 16. Five rows then cover 16 to 20, and show_help_page clears
// row 21, where the first screen or an earlier one could have left text. The first screen stores
// only four rows; the missing fifth is a null pointer, which stops the loop after row 20, and row
// 21 is cleared just as a stored "" would do it. Giving a later screen a heading would move its
// text down to row 17.
const HelpPage TRADING_STOCKS = {
    "Trading Stocks...", HELP_REDRAWS_TOP,
    TRADING_STOCKS_SCREENS, count_of(TRADING_STOCKS_SCREENS),
};

// trading help menu, entry "Buy Stocks"
const HelpScreen BUY_STOCKS_SCREENS[] = {
    {nullptr, {
        "The buy command is the normal way to purchase stock.  You may",
        "use this command to purchase any of the stock types.  After you",
        "select this command, you will be provided with the option of",
        "selecting the company and stock type.",
        "",
    }},
};
// The four text rows end on row 20 and the stored "" clears row 21. This matters because the page
// is drawn over the menu that opened it, and a row left alone would still show menu entries.
const HelpPage BUY_STOCKS = {
    "Buy Stocks...", HELP_REDRAWS_TOP,
    BUY_STOCKS_SCREENS, count_of(BUY_STOCKS_SCREENS),
};

// trading help menu, entry "Sell Stocks"
const HelpScreen SELL_STOCKS_SCREENS[] = {
    {nullptr, {
        "This command is the standard way of selling all of the stock types",
        "used in the game.  After selecting this command you will select",
        "the company and the stock type you wish to sell.",
        "",
        "",
    }},
};
// Two trailing empty strings clear rows 20 and 21. Leaving them out would look the same, as
// show_help_page clears whatever show_screen did not reach.
const HelpPage SELL_STOCKS = {
    "Sell Stocks...", HELP_REDRAWS_TOP,
    SELL_STOCKS_SCREENS, count_of(SELL_STOCKS_SCREENS),
};

// trading help menu, entry "Buy Short"
const HelpScreen BUY_BACK_SHORT_STOCKS_SCREENS[] = {
    {nullptr, {
        "This command is used to buy back shares that you have previously",
        "'sold short'.  As soon as you select this option, the holdings",
        "display at the top of the screen will show your short stocks",
        "where your common shares are normally displayed.  You can then",
        "select which companies shares you wish to buy back.",
    }},
};
// The title is what the caller sees on row 15, and it need not match the wording of the menu
// entry. The tests compare it character for character, along with the first and last text rows and
// the number of non-blank rows, so an edit to the text may need the same edit there.
const HelpPage BUY_BACK_SHORT_STOCKS = {
    "Buy Back Short Stocks...", HELP_REDRAWS_TOP,
    BUY_BACK_SHORT_STOCKS_SCREENS, count_of(BUY_BACK_SHORT_STOCKS_SCREENS),
};

// trading help menu, entry "Sell Short"
const HelpScreen SELL_STOCKS_SHORT_SCREENS[] = {
    {nullptr, {
        "'Selling short' is a way to make money in a bad, or bear, market.",
        "In essance what you are doing is telling a broker that you want",
        "to sell the stock at its current price and buy it later when it.",
        "is at a lower price.  The broker will do this for you, but you",
        "must put up a 50% deposit based on the current price.",
    }},
    {nullptr, {
        "Only common stock may be sold short.  If the stock climbs after",
        "you have sold it short, the broker may demand that you buy back",
        "the shares immediately.  This is known as a 'margin call'.  If you",
        "don't have enough cash then your other assets will be sold to pay",
        "the debt.",
    }},
    {nullptr, {
        "Margin calls will only occur if the stock has risen a significant",
        "percentage of its original price.",
        "",
        "For bookeeping reasons only one short sale per company is allowed at",
        "a time.  All shares must be bought back prior to another short sale.",
    }},
};
// The first screen has its text on rows 17 to 21 under the title, the other two on rows 16 to 20
// under a blank row 15. On the last screen the "" falls on row 18 and separates the two
// paragraphs, so the closing lines stand on rows 19 and 20. It counts as a row but not as text:
// the tests expect 5 + 5 + 4 = 14 text rows.
const HelpPage SELL_STOCKS_SHORT = {
    "Sell Stocks Short...", HELP_REDRAWS_TOP,
    SELL_STOCKS_SHORT_SCREENS, count_of(SELL_STOCKS_SHORT_SCREENS),
};

// trading help menu, entry "Option Stocks"
const HelpScreen OPTION_STOCKS_SCREENS[] = {
    {nullptr, {
        "The option stocks command allows you to purchase stock using your",
        "options in that company.  This means that you will pay the convert",
        "price, shown in company profile, and one option for each share of",
        "common stock instead of the current price.  Only common shares may be",
        "purchased using this method.",
    }},
};
// The title carries no escape codes of its own. show_heading adds them according to the player's
// graphics mode, bold white on black in mode 2 and plain bold otherwise, and resets the attributes
// afterwards so that the text below is not bold.
const HelpPage OPTION_STOCKS = {
    "Option Stocks...", HELP_REDRAWS_TOP,
    OPTION_STOCKS_SCREENS, count_of(OPTION_STOCKS_SCREENS),
};
// clang-format on

}   // namespace

// The pages are picked by position, so the order is part of the interface: index 0 is the general
// page and index 5 the graphics page. The bound of 6 rejects a seventh entry at compile time, but
// a removed one would leave a null pointer at the end, which show_help_page dereferences without a
// check. The page records have internal linkage, so other source files can reach them only through
// this table and the next.
const HelpPage *const main_help_pages[6] = {
    &GENERAL_HELP,
    &BROKERS_REPORTS,
    &COMPANY_PROFILE,
    &TRADE_STOCKS,
    &PAGE_SYSOP,
    &CHANGE_GRAPHICS,
};

// Same rules as the table above, with its own numbering from 0: index 1 is the buying page and
// index 4 the short-selling page. Reordering the entries changes which text a given index opens
// without any compile error; the tests, which pair each index with a title, would catch it.
const HelpPage *const trading_help_pages[6] = {
    &TRADING_STOCKS,
    &BUY_STOCKS,
    &SELL_STOCKS,
    &BUY_BACK_SHORT_STOCKS,
    &SELL_STOCKS_SHORT,
    &OPTION_STOCKS,
};
