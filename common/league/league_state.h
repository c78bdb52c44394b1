// market.lgd: a board's league state, the last league day it applied.
//
// One fixed record, written only inside the journaled change that applies a day (journal.h,
// JOURNAL_LEAGUE), so it always names the day whose market market.dat holds. 78 bytes,
// little-endian:
//   at  size  field
//    0     8  magic "VTXLGST" and 0x1a
//    8     2  format version (1)
//   10    32  league name: 1 to 31 printable ASCII characters, NUL-padded
//   42     4  season, 1 or more
//   46     4  day number in the season, 1 or more
//   50     8  sequence of the coordinator's file, 1 or more
//   58    12  date of the day, "Mmm dd yyyy" and a NUL
//   70     8  key id of the coordinator's key that signed it
#pragma once

#include <cstdint>

#include "common/journal.h"
#include "common/league/league_day.h"

constexpr int LEAGUE_STATE_SIZE = JOURNAL_LEAGUE_SIZE;
constexpr int LEAGUE_STATE_VERSION = 1;
extern const char LEAGUE_STATE_PATH[];   // "market.lgd", in the game directory

struct LeagueState {
    char league[LEAGUE_NAME_SIZE];              // the league's name
    int32_t season;                             // of the last applied day
    int32_t day;                                // in its season
    int64_t sequence;                           // the coordinator's sequence of its file
    char date[DATE_SIZE];                       // its date, "%b %d %Y"
    unsigned char key_id[LEAGUE_KEY_ID_SIZE];   // the signer's key id
};

enum LeagueStateResult {
    LEAGUE_STATE_OK = 0,
    LEAGUE_STATE_NONE = -1,   // no market.lgd: no day applied yet
    LEAGUE_STATE_BAD = -2,    // there, but not one sound record of this version (or
                              // unreadable, or no regular file)
};

// The state of a day just applied.
void league_state_of_day(const LeagueDay *day, const unsigned char key_id[LEAGUE_KEY_ID_SIZE],
                         LeagueState *state);

// The record's bytes.
void league_state_encode(const LeagueState *state, unsigned char bytes[LEAGUE_STATE_SIZE]);

// Reads a record strictly: exact size, magic, version, every field in range. LEAGUE_STATE_OK
// (*state filled) or LEAGUE_STATE_BAD.
int league_state_decode(const unsigned char *bytes, int64_t size, LeagueState *state);

// Reads market.lgd in the working directory; bytes (LEAGUE_STATE_SIZE of them) get the file
// as read, for the journal's before-image. A LeagueStateResult. Prints nothing.
int league_state_read(LeagueState *state, unsigned char bytes[LEAGUE_STATE_SIZE]);
