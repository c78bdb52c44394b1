// The coordinator's league ranking as a test reads it (`marketctl league top --format json`),
// and the ranking the test makes by hand from the boards' own files to hold it against.
//
//   kit::LeagueTop top;
//   ASSERT_TRUE(kit::read_league_top(coordinator_dir, &top));
//   EXPECT_EQ(kit::hand_ranking(newest_files, league_market, verified), top.top);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/league/activity_file.h"
#include "common/records.h"

namespace kit {

struct TopPlace {
    int rank = 0;
    std::string board, name;
    long net_worth = 0;
    bool operator==(const TopPlace &o) const {
        return rank == o.rank && board == o.board && name == o.name && net_worth == o.net_worth;
    }
};
std::ostream &operator<<(std::ostream &out, const TopPlace &place);

struct UnverifiedPlayer {
    std::string board, name, reason;
    long serial = 0;
};

struct LeagueTop {
    int season = 0, day = 0;
    std::string date;
    std::vector<TopPlace> top;
    std::vector<UnverifiedPlayer> unverified;
};

// (board tag, name as stored)
using BoardName = std::pair<std::string, std::string>;

// Runs `marketctl --dir coordinator league top PLACES --format json` and reads its JSON
// (python3's json module flattens it into lines).
::testing::AssertionResult read_league_top(const std::string &coordinator, LeagueTop *top,
                                           int places = 1000);

// The ranking made by hand: every record of each board's newest activity file (boards in
// roster order, records in file order) whose (tag, name) is in `verified`, valued at
// `newest` with the game's net worth rule, best first, ties in that order.
std::vector<TopPlace> hand_ranking(const std::vector<ActivityFile> &newest_files,
                                   const Market &newest, const std::set<BoardName> &verified);

// The name as the record stores it.
std::string stored_name(const Player &record);

}   // namespace kit
