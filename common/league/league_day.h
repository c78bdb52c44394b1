// The league day file: the coordinator's signed market of one league day.
//
// A coordinator moves the league's market once a league day and sends every board this file;
// a board applies it as the day's market. The file is strict, versioned and little-endian,
// 8100 bytes in format version 1:
//   at    size  field
//    0       8  magic "VTXLDAY" and 0x1a
//    8       2  format version (1); a later version may have another size
//   10      32  league name: 1 to 31 printable ASCII characters, NUL-padded
//   42       4  season, 1 or more
//   46       4  day number in the season, 1 or more
//   50       8  sequence of the coordinator's files, 1 or more
//   58      12  date of the league day, "Mmm dd yyyy" and a NUL (the game's date strings)
//   70    7958  the whole market after the day's update, as market.dat holds it; its
//               last_update is the date above
// 8028       8  key id of the coordinator's public key (league_key_id)
// 8036      64  Ed25519 signature over bytes 0 to 8035
//
// Every received file is untrusted: league_day_decode checks size, magic and version, then the
// key id and the signature against the key the board expects, and only then the fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/league/league_keys.h"
#include "common/records.h"

constexpr int LEAGUE_DAY_VERSION = 1;
constexpr int LEAGUE_NAME_SIZE = 32;   // 31 characters and a NUL
constexpr int LEAGUE_DAY_MAGIC_SIZE = 8;
constexpr int LEAGUE_DAY_SIGNED_SIZE = 70 + MARKET_FILE_SIZE + LEAGUE_KEY_ID_SIZE;
constexpr int LEAGUE_SIGNATURE_SIZE = 64;
constexpr int LEAGUE_DAY_FILE_SIZE = LEAGUE_DAY_SIGNED_SIZE + LEAGUE_SIGNATURE_SIZE;

static_assert(LEAGUE_DAY_FILE_SIZE == 8100, "league day file");

extern const unsigned char LEAGUE_DAY_MAGIC[LEAGUE_DAY_MAGIC_SIZE];

struct LeagueDay {
    char league[LEAGUE_NAME_SIZE];   // the league's name
    int32_t season;                  // 1 upwards, one per new start of the league
    int32_t day;                     // 1 upwards within the season
    int64_t sequence;                // 1 upwards over every file the coordinator signs
    char date[DATE_SIZE];            // the league day's date, "%b %d %Y"
    Market market;                   // the league's market after the day's update
};

enum LeagueDayResult {
    LEAGUE_DAY_OK = 0,
    LEAGUE_DAY_FAILED = -1,         // the crypto library did not start, or signing failed
    LEAGUE_DAY_BAD = -2,            // wrong size or magic, an unknown version, a field out of range
    LEAGUE_DAY_HELD = -3,           // a later format version than this program reads: keep it
    LEAGUE_DAY_FORGED = -4,         // not signed by the expected key
    LEAGUE_DAY_OTHER_LEAGUE = -5,   // signed, sound, but for another league
};

// 1 when the field (LEAGUE_NAME_SIZE bytes) holds a league's name: 1 to 31 printable ASCII
// characters and nothing but NULs after them; else 0.
int league_name_field_sound(const char *name);

// 1 when the text is a league's name (1 to 31 printable ASCII characters); else 0.
int league_name_sound(const char *text);

// 1 when the DATE_SIZE bytes hold a date exactly as the game writes one ("Mmm dd yyyy",
// an English month, a day of that month, a year from 1900, and a NUL); else 0.
int league_date_sound(const char *date);

// LEAGUE_DAY_OK when every field of the day is within range (the league name, season, day,
// sequence, date, and the market as the game keeps it), else LEAGUE_DAY_BAD.
int league_day_check(const LeagueDay *day);

// The file's bytes up to the key id, as the layout says, with no check of the fields.
void league_day_pack(const LeagueDay *day, unsigned char bytes[LEAGUE_DAY_FILE_SIZE]);

// Writes the signer's key id and the signature over everything before it into a packed file.
// LEAGUE_DAY_OK or LEAGUE_DAY_FAILED.
int league_day_sign(unsigned char bytes[LEAGUE_DAY_FILE_SIZE], const LeagueSecretKey *key);

// Checks, packs and signs a day. LEAGUE_DAY_OK, LEAGUE_DAY_BAD (a field out of range,
// nothing signed) or LEAGUE_DAY_FAILED.
int league_day_encode(const LeagueDay *day, const LeagueSecretKey *key,
                      unsigned char bytes[LEAGUE_DAY_FILE_SIZE]);

// Reads a received file of `size` bytes that must be signed by `coordinator` for the league
// named `league`. In this order: the magic and the version (LEAGUE_DAY_HELD for a later one,
// before its size is known), the exact size, the key id and the signature (LEAGUE_DAY_FORGED),
// every field (LEAGUE_DAY_BAD), the league (LEAGUE_DAY_OTHER_LEAGUE). *day is filled only when
// the result is LEAGUE_DAY_OK.
int league_day_decode(const unsigned char *bytes, size_t size, const LeaguePublicKey *coordinator,
                      const char *league, LeagueDay *day);
