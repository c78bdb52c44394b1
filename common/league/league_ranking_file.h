// The league ranking file: the league's standing as the coordinator computed it, signed by the
// coordinator and sent to every board with each league day.
//
// One file per board and day: the league's top places, then the board's own players (the
// verified ones with their league rank, the unverified ones with the reason), so a board can
// show its callers where they stand without trusting anything but the coordinator's key.
//
// The file, little-endian:
//   at    size  field
//    0       8  magic "VTXRNK" 0x1a 0x00
//    8       2  format version (1)
//   10       2  zero
//   12      32  league name, NUL-padded
//   44       9  the board's tag this file is for, NUL-padded ("all": the coordinator's copy)
//   53       3  zero
//   56       4  season
//   60       4  day (the league day published with it)
//   64       8  sequence of that day
//   72      12  date of that day
//   84       4  zero
//   88       8  time made, seconds since 1970 UTC
//   96       4  verified players in the whole league
//  100       4  unverified players in the whole league
//  104       4  T: places in the top list (at most LEAGUE_RANKING_TOP)
//  108       4  P: the board's verified players
//  112       4  U: the board's unverified players
//  116  56(T+P) T places, then P places: rank (4), tag (9), 3 zero, name (32), net worth (4),
//               zero (4) = 56 bytes each
//   ..     U x  unverified: tag (9), 3 zero, name (32), serial of the first entry that
//                    failed (8, 0: none), reason (80, NUL-padded printable ASCII) = 132 bytes
//   ..       8  the coordinator's key id
//   ..      64  Ed25519 signature of every byte before it
// Sent under the name league_ranking_file_name(league, tag, season, day).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_keys.h"
#include "common/records.h"

constexpr int LEAGUE_RANKING_VERSION = 1;
constexpr int LEAGUE_RANKING_TOP = 10;
constexpr int LEAGUE_REASON_SIZE = 80;   // 79 characters and a NUL
// A received file above this is not read.
constexpr int64_t LEAGUE_RANKING_LIMIT = 64LL * 1024 * 1024;

struct RankingPlace {
    int32_t rank;   // 1 upwards; equal worth still gets its own rank, in order
    char tag[LEAGUE_TAG_SIZE];
    char name[NAME_SIZE];   // as the board stores it
    int32_t net_worth;      // at the newest league prices
};

struct RankingUnverified {
    char tag[LEAGUE_TAG_SIZE];
    char name[NAME_SIZE];
    int64_t serial;                    // the first entry that failed; 0 when none is to blame
    char reason[LEAGUE_REASON_SIZE];   // "a trade at a price never published", ...
};

struct LeagueRanking {
    char league[LEAGUE_NAME_SIZE];
    char tag[LEAGUE_TAG_SIZE];   // the board it is for
    int32_t season;
    int32_t day;
    int64_t sequence;
    char date[DATE_SIZE];
    int64_t made;             // seconds since 1970 UTC
    int32_t verified_count;   // in the whole league
    int32_t unverified_count;
    std::vector<RankingPlace> top;             // best first, at most LEAGUE_RANKING_TOP
    std::vector<RankingPlace> board_players;   // this board's verified players, best first
    std::vector<RankingUnverified> board_unverified;
};

enum LeagueRankingResult {
    LEAGUE_RANKING_OK = 0,
    LEAGUE_RANKING_FAILED = -1,         // the crypto library did not start, or signing failed
    LEAGUE_RANKING_BAD = -2,            // wrong size or magic, a field out of range
    LEAGUE_RANKING_HELD = -3,           // a later format version than this program reads
    LEAGUE_RANKING_FORGED = -4,         // not signed by the coordinator's key
    LEAGUE_RANKING_OTHER_LEAGUE = -5,   // signed and sound, but another league's or board's
};

// The file's bytes for *ranking, signed with the coordinator's key, into *bytes. Every field
// is checked as the decoder checks it, in the packed file (a name's bytes after its NUL are
// never sent): LEAGUE_RANKING_BAD when one is out of range, nothing signed;
// LEAGUE_RANKING_OK or LEAGUE_RANKING_FAILED otherwise.
int league_ranking_encode(const LeagueRanking *ranking, const LeagueSecretKey *key,
                          std::vector<unsigned char> *bytes);

// Checks size, magic, version, key id and signature against `coordinator`, every field
// (names, tags, dates, reasons printable, counts within the size, ranks 1 upwards), then the
// league (exactly) and the tag (without case). A LeagueRankingResult; *ranking filled only when OK.
int league_ranking_decode(const unsigned char *bytes, size_t size,
                          const LeaguePublicKey *coordinator, const char *league, const char *tag,
                          LeagueRanking *ranking);

// "<league slug>-<tag>-s<season>-d<day>.vlr", lower-cased. 0, or -1 when not sound.
int league_ranking_file_name(const char *league, const char *tag, int32_t season, int32_t day,
                             char name[LEAGUE_DAY_NAME_SIZE]);

// Reads such a name without case. 0, or -1 when it is not a ranking file's name.
int league_ranking_name_parse(const char *name, int32_t *season, int32_t *day);
