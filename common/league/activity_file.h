// The activity file: one league day of a board's activity log, sealed and signed by the board
// for the coordinator, with every player's record and the board's available counts as they
// stand when the day is closed.
//
// A board seals a file when it applies a new league day, before the change that applies it:
// the entries of market.act after those of its last sealed file (every change made while the
// last applied day was the board's newest), market.plr's whole records and market.dat's
// available counts. A board's very first file (the baseline, made before its first league day
// is applied) holds what the board had before it played in the league. Files chain by serial:
// each one's first serial is one more than the last serial of the one before it.
//
// The file, little-endian:
//   at    size  field
//    0       8  magic "VTXACF" 0x1a 0x00
//    8       2  format version (1)
//   10       2  zero
//   12      32  league name, NUL-padded
//   44       9  board tag, NUL-padded
//   53       3  zero
//   56       4  season of the day sealed
//   60       4  day sealed (a baseline: the day before the board's first applied day)
//   64       8  sequence of the day sealed (a baseline: 0)
//   72      12  date of the day sealed (a baseline: market.dat's date)
//   84       4  flags: bit 0 set for a baseline; the other bits zero
//   88       8  first serial (the serial of the first entry; with no entries, the serial the
//               next entry will get)
//   96       4  entry count E
//  100       4  record count R
//  104     192  available[12][4], int32, market.dat's available counts at sealing
//  296  128 E   the entries, market.act's slots byte for byte (activity_log.h)
//   ..  556 R   the records, market.plr's whole records in file order
//   ..       8  the board's key id (league_key_id)
//   ..      64  Ed25519 signature of every byte before it, by the board's secret key
// Sealed under the name league_activity_file_name(league, tag, season, day).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/league/activity_log.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_keys.h"
#include "common/records.h"

constexpr int ACTIVITY_FILE_VERSION = 1;
constexpr int ACTIVITY_FILE_HEADER_SIZE = 296;
constexpr int64_t ACTIVITY_FILE_MAX_ENTRIES = 4000000;
constexpr int64_t ACTIVITY_FILE_MAX_RECORDS = 1000000;
// A received file above this is not read.
constexpr int64_t ACTIVITY_FILE_LIMIT = 1024LL * 1024 * 1024;
constexpr int ACTIVITY_FILE_BASELINE = 1;

struct ActivityFile {
    char league[LEAGUE_NAME_SIZE];
    char tag[LEAGUE_TAG_SIZE];
    int32_t season;
    int32_t day;
    int64_t sequence;
    char date[DATE_SIZE];
    int32_t flags;   // ACTIVITY_FILE_BASELINE or 0
    int64_t first_serial;
    int32_t available[COMPANY_COUNT][KIND_COUNT];
    std::vector<ActivityEntry> entries;         // in serial order, first_serial upwards
    std::vector<Player> records;                // in market.plr's order
    unsigned char key_id[LEAGUE_KEY_ID_SIZE];   // filled by the decoder
};

enum ActivityFileResult {
    ACTIVITY_FILE_OK = 0,
    ACTIVITY_FILE_FAILED = -1,         // the crypto library did not start, signing failed, or
                                       // out of memory
    ACTIVITY_FILE_BAD = -2,            // wrong size or magic, a field out of range, an entry
                                       // that does not decode or breaks the serial chain, a
                                       // record whose name is not a name
    ACTIVITY_FILE_HELD = -3,           // a later format version than this program reads
    ACTIVITY_FILE_FORGED = -4,         // not signed by the expected board's key
    ACTIVITY_FILE_OTHER_LEAGUE = -5,   // signed and sound, but for another league or board
};

// The file's bytes for *file, signed with the board's key, into *bytes. An ActivityFileResult.
int activity_file_encode(const ActivityFile *file, const LeagueSecretKey *key,
                         std::vector<unsigned char> *bytes);

// Decodes and checks a received file: magic and version, size, the board's key id and
// signature (`board`, the public key the roster holds for the tag), every field's range,
// every entry (activity_entry_decode, serials first_serial upwards without a gap) and record,
// then the league (`league`, exactly) and the tag (`tag`, without case: the roster keeps
// tags unique without case). An ActivityFileResult; *file filled only on ACTIVITY_FILE_OK.
int activity_file_decode(const unsigned char *bytes, size_t size, const LeaguePublicKey *board,
                         const char *league, const char *tag, ActivityFile *file);

// A board reading back its own sealed files: the fields of a file's header that say where it
// stands in the chain, with no check beyond its magic and version (the signature is not
// looked at). 0, or -1 when the bytes are no activity file's header.
struct ActivityFileHead {
    int32_t season;
    int32_t day;
    int32_t flags;
    int64_t first_serial;
    int64_t entries;
    int64_t records;
};
int activity_file_head(const unsigned char header[ACTIVITY_FILE_HEADER_SIZE],
                       ActivityFileHead *head);

// "<league slug>-<tag>-s<season>-d<day>.vla", lower-cased (as league_day_file_name, another
// ending). 0, or -1 when the tag or numbers are not sound.
int league_activity_file_name(const char *league, const char *tag, int32_t season, int32_t day,
                              char name[LEAGUE_DAY_NAME_SIZE]);

// Reads such a name without case: the tag (lower-cased as written) and the numbers. 0, or -1
// when it is not an activity file's name.
int league_activity_name_parse(const char *name, char tag[LEAGUE_TAG_SIZE], int32_t *season,
                               int32_t *day);
