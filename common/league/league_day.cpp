/*
 * Converts a league day between its struct and the signed file of fixed size. On the way out the
 * fields are checked, packed at fixed offsets and signed last, because the signature covers
 * everything before it. On the way in the order is reversed: the signature is verified before the
 * fields are decoded, and the fields are checked before the league is compared. The caller's
 * struct is filled only at the very end.
 */
#include "common/league/league_day.h"

#include <cstring>

#include "common/le_bytes.h"
#include "common/market_file.h"

const unsigned char LEAGUE_DAY_MAGIC[LEAGUE_DAY_MAGIC_SIZE] = {'V', 'T', 'X', 'L',
                                                               'D', 'A', 'Y', 0x1a};

namespace {

// Where each field starts in the file.
constexpr int AT_VERSION = 8;
constexpr int AT_LEAGUE = 10;
constexpr int AT_SEASON = 42;
constexpr int AT_DAY = 46;
constexpr int AT_SEQUENCE = 50;
constexpr int AT_DATE = 58;
constexpr int AT_MARKET = 70;
constexpr int AT_KEY_ID = AT_MARKET + MARKET_FILE_SIZE;
constexpr int AT_SIGNATURE = AT_KEY_ID + LEAGUE_KEY_ID_SIZE;

// Ties the offsets here to the size in the header, so a changed field width fails to compile: 70 +
// 7958 + 8 = 8036.
static_assert(AT_SIGNATURE == LEAGUE_DAY_SIGNED_SIZE, "the signature follows what it signs");

}   // namespace

void league_day_pack(const LeagueDay *day, unsigned char bytes[LEAGUE_DAY_FILE_SIZE]) {
    // The key id and signature stay zero until league_day_sign fills them, so any change to the
    // packed bytes must come before signing.
    memset(bytes, 0, LEAGUE_DAY_FILE_SIZE);
    memcpy(bytes, LEAGUE_DAY_MAGIC, LEAGUE_DAY_MAGIC_SIZE);
    put_le16(bytes + AT_VERSION, LEAGUE_DAY_VERSION);
    memcpy(bytes + AT_LEAGUE, day->league, LEAGUE_NAME_SIZE);
    put_le32(bytes + AT_SEASON, day->season);
    put_le32(bytes + AT_DAY, day->day);
    put_le64(bytes + AT_SEQUENCE, day->sequence);
    memcpy(bytes + AT_DATE, day->date, DATE_SIZE);
    market_encode(&day->market, bytes + AT_MARKET);
}

int league_day_sign(unsigned char bytes[LEAGUE_DAY_FILE_SIZE], const LeagueSecretKey *key) {
    return league_sign_file(bytes, LEAGUE_DAY_FILE_SIZE, key) == 0 ? LEAGUE_DAY_OK
                                                                   : LEAGUE_DAY_FAILED;
}

int league_day_encode(const LeagueDay *day, const LeagueSecretKey *key,
                      unsigned char bytes[LEAGUE_DAY_FILE_SIZE]) {
    // A day out of range returns before `bytes` is touched.
    if (league_day_check(day) != LEAGUE_DAY_OK)
        return LEAGUE_DAY_BAD;
    league_day_pack(day, bytes);
    return league_day_sign(bytes, key);
}

int league_day_decode(const unsigned char *bytes, size_t size, const LeaguePublicKey *coordinator,
                      const char *league, LeagueDay *day) {
    if (league_crypto_start() != 0)
        return LEAGUE_DAY_FAILED;
    // Ten bytes are enough to read the magic and version; the full size is tested only once the
    // version is known to be ours.
    if (size < (size_t)AT_LEAGUE || memcmp(bytes, LEAGUE_DAY_MAGIC, LEAGUE_DAY_MAGIC_SIZE) != 0)
        return LEAGUE_DAY_BAD;
    // The cast keeps the version within 0 to 65535, so high values count as later and are held;
    // version 0 is refused as bad.
    int version = (uint16_t)get_le16(bytes + AT_VERSION);
    if (version > LEAGUE_DAY_VERSION)
        return LEAGUE_DAY_HELD;
    if (version != LEAGUE_DAY_VERSION || size != (size_t)LEAGUE_DAY_FILE_SIZE)
        return LEAGUE_DAY_BAD;
    if (!league_file_signed_by(bytes, LEAGUE_DAY_FILE_SIZE, coordinator))
        return LEAGUE_DAY_FORGED;

    // Decoded into a local first, so a failed check leaves the caller's day as it was.
    LeagueDay got;
    memcpy(got.league, bytes + AT_LEAGUE, LEAGUE_NAME_SIZE);
    got.season = get_le32(bytes + AT_SEASON);
    got.day = get_le32(bytes + AT_DAY);
    got.sequence = get_le64(bytes + AT_SEQUENCE);
    memcpy(got.date, bytes + AT_DATE, DATE_SIZE);
    market_decode(bytes + AT_MARKET, &got.market);
    if (league_day_check(&got) != LEAGUE_DAY_OK)
        return LEAGUE_DAY_BAD;
    size_t length = strlen(league);
    // Comparing length + 1 bytes includes the NUL, so "North" does not match "North Star". The
    // length test keeps the comparison inside the 32-byte field.
    if (length >= (size_t)LEAGUE_NAME_SIZE || memcmp(got.league, league, length + 1) != 0)
        return LEAGUE_DAY_OTHER_LEAGUE;
    *day = got;
    return LEAGUE_DAY_OK;
}
