/*
 * Plays whole sessions of the game by typing keys and waiting for the texts its screens show.
 * play_league_session signs on, lets to_main_menu get past the start, then buys the reports and
 * makes the trades in the plan's order, filling the caller's SessionSeen on the way.
 * edit_cash_at_console walks through the sysop's editor in the same manner. Each step relies on
 * the screen the one before it left, so the first failed wait ends the walk.
 */
#include "tests/league/league_sessions.h"

#include <cctype>
#include <cstdlib>

namespace kit {

namespace {

// Positions in the game's menus counted from 0, the form item() takes: MAIN_TRADE, 2, is typed as
// "722" and Enter.
enum { MAIN_BROKER = 0, MAIN_TRADE = 2, MAIN_QUIT = 6, TRADING_BACK = 6 };

const std::string ENTER = "\r";

// The menu item by the keypad keys, as Play::choose types it.
std::string item(int n) {
    // The 7 (Home) goes to the first item and each 2 (Down) one further, so the item selected
    // before does not matter. n must not be negative: the cast would make it a huge length.
    return "7" + std::string((size_t)n, '2') + ENTER;
}

// Waits for the first of two texts to come after the caller's last key; which one, or -1.
int first_of(game::Play &p, const std::string &a, const std::string &b, int timeout_ms = 8000) {
    // Only text from here on counts, since either text may already stand in the transcript from
    // earlier screens.
    size_t mark = p.session().transcript().size();
    int which = -1;
    p.session().wait_until(
        [&] {
            const std::string &t = p.session().transcript();
            size_t at_a = t.find(a, mark), at_b = t.find(b, mark);
            if (at_a == std::string::npos && at_b == std::string::npos)
                return false;
            // npos is the largest size_t, so a text that has not come compares as later: a missing
            // and b at 900 gives 1.
            which = at_a <= at_b ? 0 : 1;
            return true;
        },
        timeout_ms);
    return which;
}

// The count a cell of the market table shows ("     20/$145    "): options 0, the third
// cell (common held) 1.
int table_count(game::Play &p, int company, int cell) {
    // Company 6, cell 1 is read from column 32 of row 8. atoi skips the leading blanks and stops
    // at the slash, so the cell shown above gives 20, and a blank one 0.
    return atoi(p.screen().text_at(16 + 16 * cell, company + 2, 16).c_str());
}

// The most the quantity prompt on the prompt line offers.
int offered(game::Play &p) {
    std::string line = p.prompt_line();
    size_t open = line.find("[");
    // atoi stops at the closing bracket, so "(0-[45]):" gives 45. Without a bracket the offer is
    // 0, and trade() then types 0.
    return open == std::string::npos ? 0 : atoi(line.c_str() + open + 1);
}

::testing::AssertionResult trade(game::Play &p, const TradeStep &step, SessionSeen *seen) {
    // These checks read the market table before any key is typed, so the trading screen must be
    // showing. A step left out counts nothing in seen.
    if (step.transaction == TRADE_SELL && step.kind == COMMON &&
        table_count(p, step.company, 1) == 0)
        return ::testing::AssertionSuccess();
    if (step.transaction == TRADE_EXERCISE && table_count(p, step.company, 0) == 0)
        return ::testing::AssertionSuccess();
    p.type(item(step.transaction));
    ::testing::AssertionResult r = p.await("Select a company...");
    if (r) {
        p.type(item(step.company));
        if (step.transaction == TRADE_BUY || step.transaction == TRADE_SELL) {
            r = p.await("Select a stock type...");
            if (r)
                p.type(item(step.kind));
        }
    }
    if (!r)
        return r;
    // A margin call at the start may have closed the short position a buy-back was meant
    // for: the game's refusal then stands 5 seconds and the trade is left out.
    int which = first_of(p, "]): ", "Sorry, ");
    if (which < 0)
        return ::testing::AssertionFailure() << "no quantity prompt\n" << p.diagnosis();
    if (which == 1) {
        seen->refusals++;
        // The wait is longer than the 5 seconds the refusal stands, so the next step finds the
        // trading screen back.
        return p.await("Current cash: ", 9000);
    }
    r = p.await("]): ");
    if (!r)
        return r;
    int most = offered(p);
    // With 45 offered, a quantity of 100 becomes 45, and -1 with part 2 becomes 22, rounded down.
    // part must not be 0.
    int quantity = step.quantity < 0 ? most / step.part : std::min(step.quantity, most);
    p.type(std::to_string(quantity) + ENTER);
    if (quantity > 0) {
        seen->trades++;
        r = p.await("Transaction complete...");
        if (r)
            r = p.answer("Press [ENTER] to continue...", ENTER);
    }
    return r ? p.await("Current cash: ") : r;
}

::testing::AssertionResult broker_report(game::Play &p, int company) {
    p.type(item(MAIN_BROKER));
    // item(company) is a temporary that lives until the whole return expression is done, so its
    // c_str() is valid while steps() runs and no longer.
    return p.steps({{"brokers report", "y\r"},
                    {"Select a company...", item(company).c_str()},
                    {"to continue...", "\r"},
                    {"Current cash: ", nullptr}});
}

// From the sign-on's Enter through the title or the new player's screens and the price
// changes to the main menu, taking a margin call on the way.
::testing::AssertionResult to_main_menu(game::Play &p, bool new_player, SessionSeen *seen) {
    ::testing::AssertionResult r = new_player
                                       ? p.steps({{"Please select graphics mode (0-2): ", "0"},
                                                  {"KIT NEW PLAYER TEXT", nullptr},
                                                  {"Press [ENTER] to continue...", "\r"},
                                                  {"Enter desired function (1-3): ", "3\r"},
                                                  {"Press [ENTER] to continue...", "\r"},
                                                  {"PRICE CHANGES SINCE YOU WERE LAST ON", nullptr},
                                                  {"Press [ENTER] to continue...", "\r"}})
                                       : p.steps({{"KIT TITLE SCREEN", nullptr},
                                                  {"Press [ENTER] to continue...", "\r"},
                                                  {"PRICE CHANGES SINCE YOU WERE LAST ON", nullptr},
                                                  {"Press [ENTER] to continue...", "\r"}});
    if (!r)
        return r;
    int which = first_of(p, "NOTICE: MARGIN CALL", "MAIN COMMAND MENU");
    if (which < 0)
        return ::testing::AssertionFailure() << "no main menu\n" << p.diagnosis();
    if (which == 0) {
        seen->margin_call = true;
        r = p.await("Press [ENTER] to continue...");
        seen->forced_sale = p.session().transcript().find("Insufficient Funds, selling holdings") !=
                            std::string::npos;
        if (!r)
            return r;
        p.type(ENTER);
        // Only the scoring summary ends the session here. The main menu and a timeout both go on
        // to the last await, which reports a menu that never came.
        if (first_of(p, "SCORING SUMMARY", "MAIN COMMAND MENU") == 0) {
            seen->wiped_out = true;
            return p.answer("Press [ENTER] to exit...", ENTER);
        }
    }
    return p.await("Current cash: ");
}

}   // namespace

::testing::AssertionResult play_league_session(const game::GameDir &dir, const SessionPlan &plan,
                                               SessionSeen *seen) {
    *seen = SessionSeen();
    kit::SessionOptions options = game::remote_options(dir, plan.name);
    // 2 days ahead gives "+2d"; 0 leaves the option as remote_options set it.
    if (plan.days_ahead > 0)
        options.faketime = "+" + std::to_string(plan.days_ahead) + "d";
    game::Play p(options);
    ::testing::AssertionResult r = p.start();
    if (r)
        r = p.steps({{"Remember to set your Num Lock key...", nullptr},
                     {"Press [ENTER] to continue...", "\r"}});
    if (r)
        r = to_main_menu(p, plan.new_player, seen);
    // For a wiped-out player to_main_menu succeeds without reaching the menu, having already
    // answered the exit prompt, so reports, trades and quit() are skipped.
    if (r && seen->wiped_out)
        return p.wait_for_exit() == 0 ? r : ::testing::AssertionFailure() << "no clean exit";
    // n is also the company number: 3 reports are on companies 0, 1 and 2.
    for (int n = 0; r && n < plan.reports; n++)
        r = broker_report(p, n);
    if (r && !plan.trades.empty()) {
        p.type(item(MAIN_TRADE));
        r = p.await("Current cash: ");
        for (const TradeStep &step : plan.trades)
            if (r)
                r = trade(p, step, seen);
        if (r) {
            p.type(item(TRADING_BACK));
            r = p.await("MAIN COMMAND MENU");
        }
    }
    if (r)
        r = p.quit();
    if (r && p.wait_for_exit() != 0)
        r = ::testing::AssertionFailure() << "the session did not end well";
    if (!r)
        r << " (" << plan.name << ")";
    return r;
}

::testing::AssertionResult edit_cash_at_console(const game::GameDir &dir, const std::string &name,
                                                int cash) {
    // The positions are taken before the session starts, so they fit the editor's paging only if
    // the sysop's own new record does not land ahead of the wanted one.
    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    int position = -1;
    for (int i = 0; i < (int)players.size() && position < 0; i++)
        if (game::name_of(players[i]) == name)
            position = i;
    // Past this check players cannot be empty, which the use of players[0] below relies on.
    if (position < 0)
        return ::testing::AssertionFailure() << name << " is not in market.plr";
    game::Play p(game::local_options(dir));
    ::testing::AssertionResult r = p.start();
    if (r)
        r = p.steps({{"Press [ENTER] to continue...", "\r"},
                     {"Please select graphics mode (0-2):", "0"},
                     {"KIT NEW PLAYER TEXT", nullptr},
                     {"Press [ENTER] to continue...", "\r"},
                     {"Enter desired function (1-3):", "3\r"},
                     {"Editor access granted...", "\r"},
                     {"PRICE CHANGES SINCE YOU WERE LAST ON", nullptr},
                     {"Press [ENTER] to continue...", "\r"},
                     {"Current cash: ", "\x05"},
                     {"Enter password:", "secret\r"},
                     {"Select edit function...", "\r"},   // Edit Players: the first record
                     {game::name_of(players[0]), nullptr}});
    // Position 2 takes two key presses, position 0 none. Waiting for each name keeps the keys in
    // step with the screen.
    for (int i = 1; r && i <= position; i++) {
        p.type("3");   // the next record
        r = p.await(game::name_of(players[i]));
    }
    if (r) {
        // Unlike item(), these keys have no leading 7, so each count of 2s starts from where the
        // editor's menu stands at that moment.
        p.type("2222\r");   // Stocks holdings, the record's menu still on the screen
        r = p.steps({{"Select edit function...", "\r"},   // Player money
                     {"Enter new player money: ", (std::to_string(cash) + "\r").c_str()},
                     {"Select edit function...", "222222\r"},   // Exit (holdings)
                     {"Select edit function...", "22\r"},       // Exit: written
                     {"MAIN EDITOR MENU", nullptr},
                     {"Select edit function...", "222\r"},   // Exit Editor
                     {"Current cash: ", nullptr}});
    }
    if (r)
        r = p.quit();
    if (r && p.wait_for_exit() != 0)
        r = ::testing::AssertionFailure() << "the console session did not end well";
    return r;
}

}   // namespace kit
