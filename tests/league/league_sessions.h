// Callers' sessions on a board of the test league, played through the game's screens: a new
// or known player signs on (taking a margin call when the start makes one), buys broker's
// reports, makes trades of every kind and quits; and the sysop at the console changing a
// player's cash in the game's editor.
//
//   kit::SessionPlan plan = kit::session_plan("New Trader", true);
//   plan.trades = {{kit::TRADE_BUY, 6, OPTIONS, 2}, {kit::TRADE_EXERCISE, 6, COMMON, 1}};
//   kit::SessionSeen seen;
//   ASSERT_TRUE(kit::play_league_session(board_dir, plan, &seen));
//
// A trade asks for at most its quantity: the driver reads the offer off the quantity prompt
// ("Enter quantity to trade (0-[N]):") and types what fits, so a trade does not meet the
// game's 5-second refusal. A sale or an exercise of what the table shows none of is left out;
// a buy-back of a position a margin call closed is refused, waited out and counted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace kit {

// The stock trading menu's items.
enum LeagueTransaction {
    TRADE_BUY = 0,
    TRADE_SELL = 1,
    TRADE_BUY_BACK = 2,
    TRADE_SHORT_SALE = 3,
    TRADE_EXERCISE = 4,
};

struct TradeStep {
    int transaction;
    int company;
    int kind;       // for buying and selling; the others trade common
    int quantity;   // at most this many; -1: the offer divided by `part`
    int part = 1;
};

struct SessionPlan {
    std::string name;
    bool new_player = false;
    int reports = 0;   // broker's reports bought before the trades, one company each
    std::vector<TradeStep> trades;
    // The session's clock this many days ahead of the real one (libfaketime), for a player's
    // further sessions on the day of the test: the game lets a player trade once a day.
    int days_ahead = 0;
};

inline SessionPlan session_plan(const std::string &name, bool new_player) {
    SessionPlan plan;
    plan.name = name;
    plan.new_player = new_player;
    return plan;
}

struct SessionSeen {
    bool margin_call = false;   // the start made a margin call
    bool forced_sale = false;   // ... that sold holdings
    bool wiped_out = false;     // ... that ended the session
    int trades = 0;             // trades of one unit or more
    int refusals = 0;           // trades the game turned down (a short position called)
};

::testing::AssertionResult play_league_session(const game::GameDir &dir, const SessionPlan &plan,
                                               SessionSeen *seen);

// The sysop at the console, new to the game (so the session makes his record too), opens the
// editor, pages through market.plr to the record stored as `name` and sets its cash.
::testing::AssertionResult edit_cash_at_console(const game::GameDir &dir, const std::string &name,
                                                int cash);

}   // namespace kit
