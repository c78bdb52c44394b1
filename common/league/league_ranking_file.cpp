/*
 * Packs a league ranking into its signed byte form and reads it back, and makes and parses the
 * name such a file travels under. Encoding writes into a zeroed buffer, then puts that buffer
 * through ranking_parse and ranking_sound, the same pair decoding uses, before it signs. Decoding
 * tests magic, version, size against the three counts, signature and fields in that order, and
 * last whether league and tag are the caller's. ranking_parse checks no bounds itself, so the size
 * must have been matched to the counts before it runs.
 */
#include "common/league/league_ranking_file.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "common/le_bytes.h"

namespace {

// Eight listed bytes and no implied terminator, so sizeof MAGIC is 8 both where it is written and
// where it is compared.
const unsigned char MAGIC[8] = {'V', 'T', 'X', 'R', 'N', 'K', 0x1a, 0x00};

// Where each field starts in the file.
constexpr int AT_VERSION = 8;
constexpr int AT_LEAGUE = 12;
// The distance to the next offset can exceed the field: the tag's 9 bytes end at 52, and 53 to 55
// are filler before the season at 56. ranking_parse insists that such gaps are zero.
constexpr int AT_TAG = 44;
constexpr int AT_SEASON = 56;
constexpr int AT_DAY = 60;
constexpr int AT_SEQUENCE = 64;
constexpr int AT_DATE = 72;
constexpr int AT_MADE = 88;
constexpr int AT_VERIFIED = 96;
constexpr int AT_UNVERIFIED = 100;
constexpr int AT_TOP_COUNT = 104;
constexpr int AT_PLAYER_COUNT = 108;
constexpr int AT_UNVERIFIED_COUNT = 112;
constexpr int HEADER_SIZE = 116;
constexpr int PLACE_SIZE = 56;
constexpr int UNVERIFIED_SIZE = 132;
constexpr int TRAILER_SIZE = LEAGUE_TRAILER_SIZE;

// Within a place.
constexpr int PLACE_TAG = 4;
constexpr int PLACE_NAME = 16;
constexpr int PLACE_WORTH = 48;
// Within an unverified player.
constexpr int UNVERIFIED_NAME = 12;
constexpr int UNVERIFIED_SERIAL = 44;
constexpr int UNVERIFIED_REASON = 52;

// The worth takes 4 bytes and 4 zero bytes follow it, hence 48 + 8 = 56. Moving an offset without
// its size stops the build here.
static_assert(PLACE_WORTH + 8 == PLACE_SIZE, "a place");
static_assert(UNVERIFIED_REASON + LEAGUE_REASON_SIZE == UNVERIFIED_SIZE, "an unverified player");

// The file's size for these counts; beyond any real file when the counts are absurd, never
// wrapping (each count is below 2^32).
uint64_t file_size(uint64_t top, uint64_t players, uint64_t unverified) {
    // For 3 + 2 places and 2 unverified players: 116 + 56 * 5 + 132 * 2 + 72 = 732. The 64-bit
    // parameters matter: in 32 bits a huge count could wrap round to a believable size.
    return HEADER_SIZE + PLACE_SIZE * (top + players) + UNVERIFIED_SIZE * unverified + TRAILER_SIZE;
}

bool all_zero(const unsigned char *p, size_t size) {
    for (size_t i = 0; i < size; i++)
        if (p[i] != 0)
            return false;
    return true;
}

// Text of min to size-1 bytes accepted by `good`, then NULs to the end of the field.
template <typename Good>
bool padded_text(const char *field, int size, int min, Good good) {
    // The scan stops at the end of the field, so a field without a NUL leaves length equal to size
    // and fails the test in the return. A 32-byte name field therefore holds at most 31 bytes of
    // text.
    int length = 0;
    while (length < size && field[length] != '\0') {
        if (!good((unsigned char)field[length]))
            return false;
        length++;
    }
    // Anything but zeros behind the NUL is refused, so a given text has exactly one packed form.
    return length >= min && length < size &&
           all_zero((const unsigned char *)field + length, (size_t)(size - length));
}

// A name as the board stores it: 1 to 31 bytes of any kind but NUL. Whoever shows it makes
// its bytes safe for the screen.
bool name_field_sound(const char *name) {
    return padded_text(name, NAME_SIZE, 1, [](unsigned char) { return true; });
}

// An empty reason passes, as min is 0. Escape (0x1b) and bytes from 0x7f up fail, so unlike a name
// a reason is plain ASCII.
bool reason_sound(const char *reason) {
    return padded_text(reason, LEAGUE_REASON_SIZE, 0,
                       [](unsigned char c) { return c >= 0x20 && c <= 0x7e; });
}

// Places ranked 1 upwards, each below the next, best worth first, every rank within the
// league's verified players; the top list's ranks exactly 1, 2, 3, ...
bool places_sound(const std::vector<RankingPlace> &places, bool top, int32_t verified) {
    for (size_t i = 0; i < places.size(); i++) {
        const RankingPlace &p = places[i];
        // With 41 verified players a board list ranked 2, 40 passes and a rank of 42 fails. In the
        // top list the place at index 2 must have rank 3.
        if (!league_tag_field_sound(p.tag) || !name_field_sound(p.name) || p.rank < 1 ||
            p.rank > verified || (top && p.rank != (int32_t)i + 1))
            return false;
        // Ranks must rise strictly while worths may be equal: two players on 90000 can hold ranks
        // 1 and 2, but not both rank 1.
        if (i > 0 && (p.rank <= places[i - 1].rank || p.net_worth > places[i - 1].net_worth))
            return false;
    }
    return true;
}

bool ranking_sound(const LeagueRanking *r) {
    // The signs are tested before the list lengths because the counts are cast to size_t below,
    // where -1 would become a huge number and let a list of any length pass.
    if (!league_name_field_sound(r->league) || !league_tag_field_sound(r->tag) || r->season < 1 ||
        r->day < 1 || r->sequence < 1 || !league_date_sound(r->date) || r->made < 0 ||
        r->verified_count < 0 || r->unverified_count < 0)
        return false;
    if (r->top.size() > (size_t)LEAGUE_RANKING_TOP || r->top.size() > (size_t)r->verified_count ||
        r->board_players.size() > (size_t)r->verified_count ||
        r->board_unverified.size() > (size_t)r->unverified_count)
        return false;
    if (!places_sound(r->top, true, r->verified_count) ||
        !places_sound(r->board_players, false, r->verified_count))
        return false;
    for (const RankingUnverified &u : r->board_unverified)
        if (!league_tag_field_sound(u.tag) || !name_field_sound(u.name) || u.serial < 0 ||
            !reason_sound(u.reason))
            return false;
    return true;
}

// Copies text up to its NUL into a zeroed field, so bytes a record keeps after the NUL never
// reach the file.
void put_text(unsigned char *at, const char *text, int size) {
    // The field must be zeroed beforehand, as nothing is written after the text. Text that fills
    // the field without a NUL is copied whole, and padded_text then refuses it.
    memcpy(at, text, strnlen(text, (size_t)size));
}

// Returns where the next place starts, so calls can be chained. The two gaps are not written and
// stay zero from the buffer's first fill.
unsigned char *put_place(unsigned char *at, const RankingPlace &p) {
    put_le32(at, p.rank);
    put_text(at + PLACE_TAG, p.tag, LEAGUE_TAG_SIZE);
    put_text(at + PLACE_NAME, p.name, NAME_SIZE);
    put_le32(at + PLACE_WORTH, p.net_worth);
    return at + PLACE_SIZE;
}

// Only ever clears *zero_ok, so one flag can gather the result of many places. The first gap is 16
// - 4 - 9 = 3 bytes, after the tag.
const unsigned char *get_place(const unsigned char *at, RankingPlace *p, bool *zero_ok) {
    p->rank = get_le32(at);
    memcpy(p->tag, at + PLACE_TAG, LEAGUE_TAG_SIZE);
    memcpy(p->name, at + PLACE_NAME, NAME_SIZE);
    p->net_worth = get_le32(at + PLACE_WORTH);
    if (!all_zero(at + PLACE_TAG + LEAGUE_TAG_SIZE, PLACE_NAME - PLACE_TAG - LEAGUE_TAG_SIZE) ||
        !all_zero(at + PLACE_WORTH + 4, 4))
        *zero_ok = false;
    return at + PLACE_SIZE;
}

}   // namespace

namespace {

// The fields of a file whose size agrees with its counts, as they stand in it; false when a
// byte that must be zero is not.
bool ranking_parse(const unsigned char *bytes, LeagueRanking *got) {
    // The header's gaps: bytes 10 and 11, 53 to 55, and 84 to 87 after the 12-byte date at 72.
    bool zero_ok = all_zero(bytes + AT_VERSION + 2, AT_LEAGUE - AT_VERSION - 2) &&
                   all_zero(bytes + AT_TAG + LEAGUE_TAG_SIZE,
                            AT_SEASON - AT_TAG - LEAGUE_TAG_SIZE) &&
                   all_zero(bytes + AT_DATE + DATE_SIZE, AT_MADE - AT_DATE - DATE_SIZE);
    memcpy(got->league, bytes + AT_LEAGUE, LEAGUE_NAME_SIZE);
    memcpy(got->tag, bytes + AT_TAG, LEAGUE_TAG_SIZE);
    got->season = get_le32(bytes + AT_SEASON);
    got->day = get_le32(bytes + AT_DAY);
    got->sequence = get_le64(bytes + AT_SEQUENCE);
    memcpy(got->date, bytes + AT_DATE, DATE_SIZE);
    got->made = get_le64(bytes + AT_MADE);
    got->verified_count = get_le32(bytes + AT_VERIFIED);
    got->unverified_count = get_le32(bytes + AT_UNVERIFIED);
    const unsigned char *at = bytes + HEADER_SIZE;
    // Taken as unsigned, just as the size check took it, so the loops walk exactly the places that
    // check allowed for.
    got->top.resize((uint32_t)get_le32(bytes + AT_TOP_COUNT));
    for (RankingPlace &p : got->top)
        at = get_place(at, &p, &zero_ok);
    got->board_players.resize((uint32_t)get_le32(bytes + AT_PLAYER_COUNT));
    for (RankingPlace &p : got->board_players)
        at = get_place(at, &p, &zero_ok);
    got->board_unverified.resize((uint32_t)get_le32(bytes + AT_UNVERIFIED_COUNT));
    for (RankingUnverified &u : got->board_unverified) {
        memcpy(u.tag, at, LEAGUE_TAG_SIZE);
        if (!all_zero(at + LEAGUE_TAG_SIZE, UNVERIFIED_NAME - LEAGUE_TAG_SIZE))
            zero_ok = false;
        memcpy(u.name, at + UNVERIFIED_NAME, NAME_SIZE);
        u.serial = get_le64(at + UNVERIFIED_SERIAL);
        memcpy(u.reason, at + UNVERIFIED_REASON, LEAGUE_REASON_SIZE);
        at += UNVERIFIED_SIZE;
    }
    // A bad gap does not stop the parse, so *got is filled even when this is false and the caller
    // must discard it.
    return zero_ok;
}

}   // namespace

// The file is packed first and its fields checked as they stand in it, so the encoder refuses
// exactly what a board would refuse.
int league_ranking_encode(const LeagueRanking *ranking, const LeagueSecretKey *key,
                          std::vector<unsigned char> *bytes) {
    // Returns before *bytes is touched. The lengths must fit the int32_t count fields they are
    // cast to further down.
    if (ranking->top.size() > (size_t)LEAGUE_RANKING_TOP ||
        ranking->board_players.size() > (size_t)INT32_MAX ||
        ranking->board_unverified.size() > (size_t)INT32_MAX)
        return LEAGUE_RANKING_BAD;
    uint64_t size = file_size(ranking->top.size(), ranking->board_players.size(),
                              ranking->board_unverified.size());
    if (size > (uint64_t)LEAGUE_RANKING_LIMIT)
        return LEAGUE_RANKING_BAD;
    // The zero fill is what pads the texts and sets the gaps; put_text and put_place rely on it.
    bytes->assign((size_t)size, 0);
    unsigned char *b = bytes->data();
    memcpy(b, MAGIC, sizeof MAGIC);
    put_le16(b + AT_VERSION, LEAGUE_RANKING_VERSION);
    put_text(b + AT_LEAGUE, ranking->league, LEAGUE_NAME_SIZE);
    put_text(b + AT_TAG, ranking->tag, LEAGUE_TAG_SIZE);
    put_le32(b + AT_SEASON, ranking->season);
    put_le32(b + AT_DAY, ranking->day);
    put_le64(b + AT_SEQUENCE, ranking->sequence);
    // Copied whole rather than up to a NUL, so league_date_sound judges all 12 bytes as the caller
    // gave them.
    memcpy(b + AT_DATE, ranking->date, DATE_SIZE);
    put_le64(b + AT_MADE, ranking->made);
    put_le32(b + AT_VERIFIED, ranking->verified_count);
    put_le32(b + AT_UNVERIFIED, ranking->unverified_count);
    put_le32(b + AT_TOP_COUNT, (int32_t)ranking->top.size());
    put_le32(b + AT_PLAYER_COUNT, (int32_t)ranking->board_players.size());
    put_le32(b + AT_UNVERIFIED_COUNT, (int32_t)ranking->board_unverified.size());
    unsigned char *at = b + HEADER_SIZE;
    for (const RankingPlace &p : ranking->top)
        at = put_place(at, p);
    for (const RankingPlace &p : ranking->board_players)
        at = put_place(at, p);
    for (const RankingUnverified &u : ranking->board_unverified) {
        put_text(at, u.tag, LEAGUE_TAG_SIZE);
        put_text(at + UNVERIFIED_NAME, u.name, NAME_SIZE);
        put_le64(at + UNVERIFIED_SERIAL, u.serial);
        put_text(at + UNVERIFIED_REASON, u.reason, LEAGUE_REASON_SIZE);
        at += UNVERIFIED_SIZE;
    }
    // Checking the packed bytes rather than *ranking catches what packing alone reveals, such as a
    // name that fills its field and leaves no NUL.
    LeagueRanking packed;
    if (!ranking_parse(b, &packed) || !ranking_sound(&packed)) {
        bytes->clear();
        return LEAGUE_RANKING_BAD;
    }
    // *bytes is not cleared when signing fails, so callers must go by the result and not by
    // whether *bytes is empty.
    return league_sign_file(b, bytes->size(), key) == 0 ? LEAGUE_RANKING_OK : LEAGUE_RANKING_FAILED;
}

int league_ranking_decode(const unsigned char *bytes, size_t size,
                          const LeaguePublicKey *coordinator, const char *league, const char *tag,
                          LeagueRanking *ranking) {
    if (league_crypto_start() != 0)
        return LEAGUE_RANKING_FAILED;
    // Ten bytes are enough to read the version, so a later format is held whatever its length or
    // layout.
    if (size < (size_t)AT_VERSION + 2 || memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return LEAGUE_RANKING_BAD;
    int version = (uint16_t)get_le16(bytes + AT_VERSION);
    if (version > LEAGUE_RANKING_VERSION)
        return LEAGUE_RANKING_HELD;
    if (version != LEAGUE_RANKING_VERSION || size < (size_t)(HEADER_SIZE + TRAILER_SIZE) ||
        size > (size_t)LEAGUE_RANKING_LIMIT)
        return LEAGUE_RANKING_BAD;
    // This equality bounds every read ranking_parse makes. It comes before the signature, so a
    // changed count gives BAD and not FORGED.
    if (file_size((uint32_t)get_le32(bytes + AT_TOP_COUNT),
                  (uint32_t)get_le32(bytes + AT_PLAYER_COUNT),
                  (uint32_t)get_le32(bytes + AT_UNVERIFIED_COUNT)) != (uint64_t)size)
        return LEAGUE_RANKING_BAD;

    if (!league_file_signed_by(bytes, size, coordinator))
        return LEAGUE_RANKING_FORGED;

    LeagueRanking got;
    if (!ranking_parse(bytes, &got) || !ranking_sound(&got))
        return LEAGUE_RANKING_BAD;
    // Comparing length + 1 bytes takes in the NUL, so "Test" does not match "Test League": they
    // differ at byte 4. strcasecmp can run on got.tag because ranking_sound has already accepted
    // it.
    size_t league_length = strlen(league), tag_length = strlen(tag);
    if (league_length >= (size_t)LEAGUE_NAME_SIZE ||
        memcmp(got.league, league, league_length + 1) != 0 ||
        tag_length >= (size_t)LEAGUE_TAG_SIZE || strcasecmp(got.tag, tag) != 0)
        return LEAGUE_RANKING_OTHER_LEAGUE;
    *ranking = got;
    return LEAGUE_RANKING_OK;
}

// A ranking file is named as the day file it comes with, with its own ending.
int league_ranking_file_name(const char *league, const char *tag, int32_t season, int32_t day,
                             char name[LEAGUE_DAY_NAME_SIZE]) {
    if (league_day_file_name(league, tag, season, day, name) != 0)
        return -1;
    // Turns the day file's ending .vld into .vlr; the length stays the same, so the buffer still
    // fits.
    name[strlen(name) - 1] = 'r';
    return 0;
}

int league_ranking_name_parse(const char *name, int32_t *season, int32_t *day) {
    // A name with no NUL within the limit gives length equal to LEAGUE_DAY_NAME_SIZE and is
    // refused, so the copy of length + 1 bytes below fits as_day.
    size_t length = strnlen(name, LEAGUE_DAY_NAME_SIZE);
    if (length < 4 || length >= (size_t)LEAGUE_DAY_NAME_SIZE ||
        tolower((unsigned char)name[length - 1]) != 'r')
        return -1;
    char as_day[LEAGUE_DAY_NAME_SIZE];
    memcpy(as_day, name, length + 1);
    // "X.VLR" becomes "X.VLd", which works because the day name is read without case.
    as_day[length - 1] = 'd';
    return league_day_name_parse(as_day, season, day);
}
