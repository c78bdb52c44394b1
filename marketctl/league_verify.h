// The coordinator's replay of a board's activity: every player's history, from the board's
// first activity file on, applied with the game's own trade and rewrite code against the
// markets the coordinator published, and compared with what the board reported.
//
// Nothing a board reports about a player's money or holdings is taken: a player is verified
// only when the replay, starting from a new portfolio made inside the chain of files, gives
// exactly the cash and holdings the board's last file reports; every other player is
// unverified, with the reason and the first entry that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/league/activity_file.h"
#include "common/league/league_day.h"

// One published league day, as the coordinator's days/ holds it.
struct VerifyDay {
    int32_t season;
    int32_t day;
    int64_t sequence;
    char date[DATE_SIZE];
    Market market;   // the league's market after the day's update
};

struct VerifiedPlayer {
    Player record;           // the replayed record when verified; else the board's report
    int64_t position;        // the record's index in the board's newest file (ties keep order)
    int verified;            // 1 or 0
    int64_t failed_serial;   // the first entry that failed (0: none is to blame)
    std::string reason;      // "" when verified; else printable ASCII, at most 79 characters
};

struct BoardVerdict {
    char tag[LEAGUE_TAG_SIZE];
    int32_t season;   // the last day replayed (0 0: none)
    int32_t day;
    std::string problem;   // "" or the board-level fault that stopped the replay, e.g.
                           // "no activity for day 4 of season 1"
    std::vector<VerifiedPlayer> players;   // the newest file's players, in its order
};

// Replays one board. `days`: every published day, in order of publication. `files`: the
// board's accepted, decoded files in chain order (the caller sorts them by first serial; a
// baseline, when there, first). The chain must be whole: each file's first serial one more
// than the last serial before it, and each file the day after the one before it in `days`
// (a missing or late day stops the replay there: every player still alive is unverified from
// then on). Returns 0 and fills *verdict; -1 only when there is no file at all.
int league_verify_board(const std::vector<VerifyDay> &days, const std::vector<ActivityFile> &files,
                        BoardVerdict *verdict);
