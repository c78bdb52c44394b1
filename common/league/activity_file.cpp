/*
 * Turns one league day of activity into a signed byte image and back. The image is a fixed header,
 * then the entry slots, then the player records, then a trailer added by signing. Encoding checks
 * the fields, lays everything out and signs last; decoding settles version, size and signature
 * before it parses the body. Both directions apply the same field rules, and a separate reader
 * takes just a few values from the header.
 */
#include "common/league/activity_file.h"

#include <cstring>
#include <strings.h>
#include <utility>

#include "common/le_bytes.h"
#include "common/player_block.h"

namespace {

// Written and compared by its full size of eight bytes, so the final zero counts too.
const unsigned char MAGIC[8] = {'V', 'T', 'X', 'A', 'C', 'F', 0x1a, 0};

// Where each field starts in the file.
constexpr int AT_VERSION = 8;
// The version fills only bytes 8 and 9. Bytes 10 and 11 are padding, as are 53 to 55 ahead of the
// season, and the decoder insists that both gaps are zero.
constexpr int AT_LEAGUE = 12;
constexpr int AT_TAG = 44;
constexpr int AT_SEASON = 56;
constexpr int AT_DAY = 60;
constexpr int AT_SEQUENCE = 64;
constexpr int AT_DATE = 72;
constexpr int AT_FLAGS = 84;
constexpr int AT_FIRST_SERIAL = 88;
constexpr int AT_ENTRIES = 96;
constexpr int AT_RECORDS = 100;
constexpr int AT_AVAILABLE = 104;
constexpr int TRAILER_SIZE = LEAGUE_TRAILER_SIZE;

// Changing either count moves the end of the table, so the build stops until the header size
// agrees.
static_assert(AT_AVAILABLE + 4 * COMPANY_COUNT * KIND_COUNT == ACTIVITY_FILE_HEADER_SIZE,
              "the entries follow the header");

bool zero(const unsigned char *bytes, int length) {
    for (int i = 0; i < length; i++)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The header's fields within range and the entries' serial chain unbroken. The records are
// carried as market.plr holds them, whatever their names hold: a hand-edited or damaged name
// must never stop a board from sealing its day (the coordinator finds such a record no
// history).
bool fields_sound(const ActivityFile *file) {
    bool baseline = file->flags == ACTIVITY_FILE_BASELINE;
    // A baseline must have sequence 0 and may have day 0, while an ordinary file needs both to be
    // at least 1. Any other flag bit is refused.
    if (!league_name_field_sound(file->league) || !league_tag_field_sound(file->tag) ||
        file->season < 1 || (file->flags & ~ACTIVITY_FILE_BASELINE) != 0 ||
        file->day < (baseline ? 0 : 1) || (baseline ? file->sequence != 0 : file->sequence < 1) ||
        !league_date_sound(file->date) || file->first_serial < 1 ||
        (int64_t)file->entries.size() > ACTIVITY_FILE_MAX_ENTRIES ||
        (int64_t)file->records.size() > ACTIVITY_FILE_MAX_RECORDS)
        return false;
    for (const auto &company : file->available)
        for (int32_t count : company)
            if (count < 0)
                return false;
    // With first_serial 40, three entries must carry 40, 41 and 42 in that order. An empty list
    // passes.
    for (size_t i = 0; i < file->entries.size(); i++)
        if (file->entries[i].serial != file->first_serial + (int64_t)i)
            return false;
    return true;
}

// The counts come in as 64-bit values so that the products are worked out in 64 bits.
int64_t file_size(int64_t entries, int64_t records) {
    return ACTIVITY_FILE_HEADER_SIZE + ACTIVITY_SLOT_SIZE * entries + PLAYER_FILE_SIZE * records +
           TRAILER_SIZE;
}

}   // namespace

int activity_file_encode(const ActivityFile *file, const LeagueSecretKey *key,
                         std::vector<unsigned char> *bytes) {
    if (!fields_sound(file))
        return ACTIVITY_FILE_BAD;
    // Each entry makes a trial trip through a scratch slot, so one that the decoder would refuse
    // is caught here, before the caller's vector is touched.
    for (const ActivityEntry &entry : file->entries) {
        unsigned char slot[ACTIVITY_SLOT_SIZE];
        ActivityEntry again;
        activity_entry_encode(&entry, slot);
        if (activity_entry_decode(slot, &again) != 0)
            return ACTIVITY_FILE_BAD;
    }
    if (league_crypto_start() != 0)
        return ACTIVITY_FILE_FAILED;
    int64_t size = file_size((int64_t)file->entries.size(), (int64_t)file->records.size());
    // Filling with zeros matters: the padding is never written afterwards, and decoding refuses a
    // file where it isn't zero.
    bytes->assign((size_t)size, 0);
    unsigned char *b = bytes->data();
    memcpy(b, MAGIC, sizeof MAGIC);
    put_le16(b + AT_VERSION, ACTIVITY_FILE_VERSION);
    memcpy(b + AT_LEAGUE, file->league, LEAGUE_NAME_SIZE);
    memcpy(b + AT_TAG, file->tag, LEAGUE_TAG_SIZE);
    put_le32(b + AT_SEASON, file->season);
    put_le32(b + AT_DAY, file->day);
    put_le64(b + AT_SEQUENCE, file->sequence);
    memcpy(b + AT_DATE, file->date, DATE_SIZE);
    put_le32(b + AT_FLAGS, file->flags);
    put_le64(b + AT_FIRST_SERIAL, file->first_serial);
    put_le32(b + AT_ENTRIES, (int32_t)file->entries.size());
    put_le32(b + AT_RECORDS, (int32_t)file->records.size());
    // The table runs company by company: company 0, kind 1 is at 104 + 4 = 108, and company 1
    // starts KIND_COUNT counts after company 0. The decoder uses the same formula.
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            put_le32(b + AT_AVAILABLE + 4 * (c * KIND_COUNT + k), file->available[c][k]);
    unsigned char *at = b + ACTIVITY_FILE_HEADER_SIZE;
    for (const ActivityEntry &entry : file->entries) {
        activity_entry_encode(&entry, at);
        at += ACTIVITY_SLOT_SIZE;
    }
    for (const Player &record : file->records) {
        player_encode(&record, at);
        at += PLAYER_FILE_SIZE;
    }
    // Signing comes last, when every byte before the trailer is in place. If it fails the vector
    // still has its full size, so callers must go by the return code.
    return league_sign_file(b, (size_t)size, key) == 0 ? ACTIVITY_FILE_OK : ACTIVITY_FILE_FAILED;
}

// The caller must supply the whole header. Values are handed over as stored, with no range or
// signature check, and a result of -1 leaves head untouched. A newer version also gives -1 here,
// where the full decoder answers ACTIVITY_FILE_HELD.
int activity_file_head(const unsigned char header[ACTIVITY_FILE_HEADER_SIZE],
                       ActivityFileHead *head) {
    if (memcmp(header, MAGIC, sizeof MAGIC) != 0 ||
        get_le16(header + AT_VERSION) != ACTIVITY_FILE_VERSION)
        return -1;
    head->season = get_le32(header + AT_SEASON);
    head->day = get_le32(header + AT_DAY);
    head->flags = get_le32(header + AT_FLAGS);
    head->first_serial = get_le64(header + AT_FIRST_SERIAL);
    head->entries = get_le32(header + AT_ENTRIES);
    head->records = get_le32(header + AT_RECORDS);
    return 0;
}

int activity_file_decode(const unsigned char *bytes, size_t size, const LeaguePublicKey *board,
                         const char *league, const char *tag, ActivityFile *file) {
    if (league_crypto_start() != 0)
        return ACTIVITY_FILE_FAILED;
    // Twelve bytes are enough to read the magic and version, so a newer file is recognised before
    // this version's size rules are applied to it.
    if (size < (size_t)AT_LEAGUE || memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return ACTIVITY_FILE_BAD;
    // Read as unsigned, a stored 0x8000 is 32768 and counts as newer, not as a negative number.
    int version = (uint16_t)get_le16(bytes + AT_VERSION);
    if (version > ACTIVITY_FILE_VERSION)
        return ACTIVITY_FILE_HELD;
    // An older version is refused outright. The minimum size also keeps the count reads below
    // inside the buffer.
    if (version != ACTIVITY_FILE_VERSION ||
        size < (size_t)(ACTIVITY_FILE_HEADER_SIZE + TRAILER_SIZE))
        return ACTIVITY_FILE_BAD;
    // The counts are read before the signature is checked only to know the size: they are
    // bounded first, so the size cannot overflow.
    int64_t entries = get_le32(bytes + AT_ENTRIES), records = get_le32(bytes + AT_RECORDS);
    // The size must match exactly, so one missing or extra byte is refused, and the loops below
    // cannot run past the end.
    if (entries < 0 || entries > ACTIVITY_FILE_MAX_ENTRIES || records < 0 ||
        records > ACTIVITY_FILE_MAX_RECORDS || (uint64_t)file_size(entries, records) != size)
        return ACTIVITY_FILE_BAD;
    // Nothing from the body is parsed until the signature matches the given board's key.
    if (!league_file_signed_by(bytes, size, board))
        return ACTIVITY_FILE_FORGED;
    const unsigned char *trailer = bytes + size - TRAILER_SIZE;

    if (!zero(bytes + 10, 2) || !zero(bytes + 53, 3))
        return ACTIVITY_FILE_BAD;
    // Everything is gathered in a local and moved out only at the very end, so the caller's file
    // is unchanged on every refusal.
    ActivityFile got;
    memcpy(got.league, bytes + AT_LEAGUE, LEAGUE_NAME_SIZE);
    memcpy(got.tag, bytes + AT_TAG, LEAGUE_TAG_SIZE);
    got.season = get_le32(bytes + AT_SEASON);
    got.day = get_le32(bytes + AT_DAY);
    got.sequence = get_le64(bytes + AT_SEQUENCE);
    memcpy(got.date, bytes + AT_DATE, DATE_SIZE);
    got.flags = get_le32(bytes + AT_FLAGS);
    got.first_serial = get_le64(bytes + AT_FIRST_SERIAL);
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            got.available[c][k] = get_le32(bytes + AT_AVAILABLE + 4 * (c * KIND_COUNT + k));
    got.entries.resize((size_t)entries);
    got.records.resize((size_t)records);
    const unsigned char *at = bytes + ACTIVITY_FILE_HEADER_SIZE;
    // A single bad entry refuses the whole file; the player records that follow are decoded
    // without a verdict of their own.
    for (ActivityEntry &entry : got.entries) {
        if (activity_entry_decode(at, &entry) != 0)
            return ACTIVITY_FILE_BAD;
        at += ACTIVITY_SLOT_SIZE;
    }
    for (Player &record : got.records) {
        player_decode(at, &record);
        at += PLAYER_FILE_SIZE;
    }
    // The key id sits at the start of the trailer.
    memcpy(got.key_id, trailer, LEAGUE_KEY_ID_SIZE);
    if (!fields_sound(&got))
        return ACTIVITY_FILE_BAD;
    size_t league_length = strlen(league), tag_length = strlen(tag);
    // The league comparison takes in the terminating zero, so "North" doesn't match "Northern",
    // and the length test keeps it within the field. The tag is matched without regard to case.
    // Coming last, this result means the file was sound but belongs elsewhere.
    if (league_length >= (size_t)LEAGUE_NAME_SIZE ||
        memcmp(got.league, league, league_length + 1) != 0 ||
        tag_length >= (size_t)LEAGUE_TAG_SIZE || strcasecmp(got.tag, tag) != 0)
        return ACTIVITY_FILE_OTHER_LEAGUE;
    *file = std::move(got);
    return ACTIVITY_FILE_OK;
}
