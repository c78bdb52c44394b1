// The league's ranking as the coordinator computes it: every board's players replayed
// (league_verify.h), the verified ones valued at the newest published market and ranked best
// first, the others listed apart with the reason.
//
// Equal net worths keep the order the players were offered in: the boards in roster order,
// then each board's records in the order of its newest file, as the game's own ranking keeps
// the order of the player file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/league/league_ranking_file.h"
#include "marketctl/league_verify.h"

// What the coordinator knows of one board of the roster.
struct BoardStanding {
    char tag[LEAGUE_TAG_SIZE];   // as the roster writes it
    int32_t season;              // the day of its newest accepted file (0 0: none)
    int32_t day;
    int32_t verified;
    int32_t unverified;
    std::string problem;   // the replay's board-level fault, "" when none
};

struct LeagueStanding {
    char league[LEAGUE_NAME_SIZE];
    int32_t season;   // the newest published day, the one the players are valued at
    int32_t day;
    int64_t sequence;
    char date[DATE_SIZE];
    int64_t made;                                // seconds since 1970 UTC
    std::vector<RankingPlace> places;            // every verified player, best first
    std::vector<RankingUnverified> unverified;   // roster order, then record order
    std::vector<BoardStanding> boards;           // roster order
};

// Ranks the boards' verdicts, given in roster order; worths[b][p] is the net worth of
// verdicts[b].players[p] (read only for a verified player). Fills the places, the unverified
// and the boards of *standing; the rest is the caller's.
void league_standing_rank(const std::vector<BoardVerdict> &verdicts,
                          const std::vector<std::vector<int32_t>> &worths,
                          LeagueStanding *standing);

// The ranking file's content for the board `tag` (the tag as the roster writes it; "all" for
// the coordinator's own copy, which lists no board's players): the top places, that board's
// verified players with their ranks and its unverified ones.
void league_standing_for(const LeagueStanding &standing, const char *tag, LeagueRanking *ranking);
