// The activity file: what a board seals reads back whole, and nothing else a coordinator may
// receive reads at all.
#include "common/league/activity_file.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/le_bytes.h"
#include "common/league/league_test_support.h"
#include "common/player_block.h"

namespace {

// One key pair serves the whole run, built on the first call, so encoded, decode and resign agree
// on who the board is. A separate LeagueKeys object plays the other board.
const LeagueKeys &board_keys() {
    static LeagueKeys keys;
    return keys;
}

// An entry that is fixed but for its serial and type. Its season and day match sample_file's, and
// the two dates differ so that a decoder swapping them would be caught. The digests stay zero from
// activity_entry_begin.
ActivityEntry entry_at(int64_t serial, int type) {
    ActivityEntry e;
    activity_entry_begin(&e, type);
    e.serial = serial;
    e.season = 1;
    e.day = 4;
    std::strcpy(e.name, "JOHN DOE");
    e.quantity = 10;
    e.price = 35;
    e.cash = 1650;
    std::strcpy(e.record_date, "Jan 04 2027");
    std::strcpy(e.price_date, "Jan 03 2027");
    return e;
}

// The whole struct is zeroed first, so fields not set here compare equal after a round trip. The 7
// in a nested array is a marker that the read-back test looks for.
Player record_named(const char *name, int32_t cash) {
    Player p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.name, name);
    std::strcpy(p.last_played, "Jan 04 2027");
    p.cash = cash;
    p.holdings[3].held[0] = 7;
    return p;
}

// A sound file for the other tests to damage. The text arrays are cleared one by one because the
// struct holds vectors and cannot be zeroed as a whole; clearing before strcpy leaves zeros after
// the text.
ActivityFile sample_file() {
    ActivityFile f;
    std::memset(f.league, 0, sizeof f.league);
    std::memset(f.tag, 0, sizeof f.tag);
    std::memset(f.date, 0, sizeof f.date);
    std::strcpy(f.league, TEST_LEAGUE);
    std::strcpy(f.tag, TEST_TAG);
    f.season = 1;
    f.day = 4;
    f.sequence = 4;
    std::strcpy(f.date, "Jan 04 2027");
    f.flags = 0;
    f.first_serial = 41;
    // Gives each company and kind pair its own number, so mixed-up indexes would show: company 11,
    // kind 3 holds 1000 * 11 + 3 = 11003.
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            f.available[c][k] = 1000 * c + k;
    // The serials must run on from first_serial: 41, then 42.
    f.entries = {entry_at(41, ACTIVITY_BUY), entry_at(42, ACTIVITY_SESSION_END)};
    // The second name holds a byte above 0x7f, so a reader that accepted plain ASCII alone would
    // fail here.
    f.records = {record_named("JOHN DOE", 1650), record_named("Ann \x8e", 2000)};
    std::memset(f.key_id, 0, sizeof f.key_id);
    return f;
}

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. When encoding
// fails the test is marked failed, but the caller still gets whatever is in the vector.
std::vector<unsigned char> encoded(const ActivityFile &f,
                                   const LeagueSecretKey &key = board_keys().secret_key) {
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ACTIVITY_FILE_OK, activity_file_encode(&f, &key, &bytes));
    return bytes;
}

// Decodes as the coordinator would for this board and league. *out is written on success alone, so
// after a refusal it still holds the caller's earlier value.
int decode(const std::vector<unsigned char> &bytes, ActivityFile *out = nullptr) {
    ActivityFile got;
    int rc = activity_file_decode(bytes.data(), bytes.size(), &board_keys().public_key, TEST_LEAGUE,
                                  TEST_TAG, &got);
    if (out != nullptr && rc == ACTIVITY_FILE_OK)
        *out = got;
    return rc;
}

// Signs the bytes again with the board's own key: damage the signature cannot catch, made
// by the board itself.
void resign(std::vector<unsigned char> *bytes) {
    // The signature is the last 64 bytes and covers everything before it. The vector must hold at
    // least 64 bytes, or this subtraction wraps round.
    size_t signed_size = bytes->size() - 64;
    ASSERT_EQ(0, crypto_sign_detached(bytes->data() + signed_size, nullptr, bytes->data(),
                                      signed_size, board_keys().secret_key.bytes));
}

}   // namespace

TEST(ActivityFile, ReadsBackFieldForFieldAndByteForByte) {
    ActivityFile f = sample_file();
    std::vector<unsigned char> bytes = encoded(f);
    // 296 + 256 + 1112 + 72 = 1736 bytes; the 72 are the 8-byte key id and the 64-byte signature.
    ASSERT_EQ((size_t)(296 + 128 * 2 + 556 * 2 + 72), bytes.size());
    ActivityFile got;
    ASSERT_EQ(ACTIVITY_FILE_OK, decode(bytes, &got));
    EXPECT_STREQ(TEST_LEAGUE, got.league);
    EXPECT_STREQ(TEST_TAG, got.tag);
    EXPECT_EQ(1, got.season);
    EXPECT_EQ(4, got.day);
    EXPECT_EQ(4, got.sequence);
    EXPECT_STREQ("Jan 04 2027", got.date);
    EXPECT_EQ(41, got.first_serial);
    EXPECT_EQ(11003, got.available[11][3]);
    ASSERT_EQ(2u, got.entries.size());
    EXPECT_STREQ("Jan 04 2027", got.entries[0].record_date);
    EXPECT_STREQ("Jan 03 2027", got.entries[0].price_date);
    EXPECT_EQ(ACTIVITY_SESSION_END, got.entries[1].type);
    ASSERT_EQ(2u, got.records.size());
    EXPECT_STREQ("Ann \x8e", got.records[1].name);
    EXPECT_EQ(7, got.records[0].holdings[3].held[0]);
    unsigned char id[LEAGUE_KEY_ID_SIZE];
    league_key_id(&board_keys().public_key, id);
    EXPECT_EQ(0, std::memcmp(id, got.key_id, sizeof id));
    // Encoding what was decoded must give the same bytes again, signature included. That can be
    // asked because an Ed25519 signature depends on the key and the message alone, with no random
    // part.
    EXPECT_EQ(bytes, encoded(got));

    // A baseline: day 0 before a first day 1, sequence 0; and a day without entries.
    f.flags = ACTIVITY_FILE_BASELINE;
    // Day 0 goes with the baseline flag set above; the refusal table below shows the same day
    // turned away without it. The sequence has to be 0 as well.
    f.day = 0;
    f.sequence = 0;
    // first_serial stays 41 with no entries: it then names the serial that the next entry will
    // get.
    f.entries.clear();
    f.records.clear();
    ASSERT_EQ(ACTIVITY_FILE_OK, decode(encoded(f), &got));
    EXPECT_EQ(0, got.day);
    EXPECT_TRUE(got.entries.empty());
}

// A board seals whatever market.plr holds: a name the sysop edited by hand into control
// bytes, or a damaged record with no name, goes through byte for byte instead of stopping the
// board's league days.
TEST(ActivityFile, CarriesRecordsWhateverTheirNamesHold) {
    // The first name is filled with control bytes and the second is left empty. sizeof odd counts
    // the closing NUL, and the whole field is compared with memcmp because a string compare would
    // stop at that NUL.
    ActivityFile f = sample_file();
    const char odd[] = "Bad\x1b[2Jname\x07";
    std::memset(f.records[0].name, 0, NAME_SIZE);
    std::memcpy(f.records[0].name, odd, sizeof odd);
    std::memset(f.records[1].name, 0, NAME_SIZE);
    std::vector<unsigned char> bytes = encoded(f);
    ASSERT_FALSE(bytes.empty());
    ActivityFile got;
    ASSERT_EQ(ACTIVITY_FILE_OK, decode(bytes, &got));
    EXPECT_EQ(0, std::memcmp(f.records[0].name, got.records[0].name, NAME_SIZE));
    EXPECT_EQ('\0', got.records[1].name[0]);
}

// Tags are one board's without case, as the roster keeps them: a board that joined as
// "ALPHA" is the roster's "alpha".
TEST(ActivityFile, TheTagIsTheBoardsInAnyCase) {
    // The tag is matched without case but handed back as the file spells it, so the result is
    // "ALPHA" and not the roster's spelling.
    ActivityFile f = sample_file();
    std::strcpy(f.tag, "ALPHA");
    ActivityFile got;
    ASSERT_EQ(ACTIVITY_FILE_OK, decode(encoded(f), &got));
    EXPECT_STREQ("ALPHA", got.tag);
}

TEST(ActivityFile, RefusesEveryDamagedForgedOrForeignFile) {
    LeagueKeys other_board;
    // Each case below damages its own copy of these bytes, so no case sees another's damage.
    std::vector<unsigned char> good = encoded(sample_file());
    // With two entries the records begin at 296 + 256 = 552.
    const size_t entries_at = 296, records_at = 296 + 2 * 128;
    struct Case {
        const char *what;
        std::function<void(std::vector<unsigned char> *)> change;
        int result;
    };
    // Damage left unsigned that must answer BAD shows that magic, version and size are judged
    // before the signature. Cases that call resign get past the signature and so test the checks
    // behind it; without resign they would end as FORGED.
    const Case cases[] = {
        {"empty", [](std::vector<unsigned char> *b) { b->clear(); }, ACTIVITY_FILE_BAD},
        {"cut to the header", [](std::vector<unsigned char> *b) { b->resize(296); },
         ACTIVITY_FILE_BAD},
        {"cut by one byte", [](std::vector<unsigned char> *b) { b->pop_back(); },
         ACTIVITY_FILE_BAD},
        {"a byte more", [](std::vector<unsigned char> *b) { b->push_back(0); }, ACTIVITY_FILE_BAD},
        {"wrong magic", [](std::vector<unsigned char> *b) { (*b)[5] = 'T'; }, ACTIVITY_FILE_BAD},
        {"newer version", [](std::vector<unsigned char> *b) { put_le16(b->data() + 8, 2); },
         ACTIVITY_FILE_HELD},
        {"version 0", [](std::vector<unsigned char> *b) { put_le16(b->data() + 8, 0); },
         ACTIVITY_FILE_BAD},
        {"entry count beyond the size",
         [](std::vector<unsigned char> *b) { put_le32(b->data() + 96, 3); }, ACTIVITY_FILE_BAD},
        {"record count beyond the size",
         [](std::vector<unsigned char> *b) { put_le32(b->data() + 100, 3); }, ACTIVITY_FILE_BAD},
        {"counts far beyond any size",
         [](std::vector<unsigned char> *b) {
             // 128 times this entry count does not fit in 32 bits, and the record count is
             // negative. Neither may lead to a size that seems to match.
             put_le32(b->data() + 96, INT32_MAX);
             put_le32(b->data() + 100, -1);
         },
         ACTIVITY_FILE_BAD},
        {"a bit flipped in a record",
         [&](std::vector<unsigned char> *b) { (*b)[records_at + 300] ^= 0x10; },
         ACTIVITY_FILE_FORGED},
        {"a bit flipped in the signature", [](std::vector<unsigned char> *b) { b->back() ^= 1; },
         ACTIVITY_FILE_FORGED},
        {"another board's key",
         [&](std::vector<unsigned char> *b) {
             *b = encoded(sample_file(), other_board.secret_key);
         },
         ACTIVITY_FILE_FORGED},
        {"another board's key id, this board's signature",
         [&](std::vector<unsigned char> *b) {
             // The key id starts 72 bytes before the end and lies inside the signed part. Signing
             // again makes the signature good, so the id is the one thing left wrong.
             league_key_id(&other_board.public_key, b->data() + b->size() - 72);
             resign(b);
         },
         ACTIVITY_FILE_FORGED},
        {"an entry's checksum broken, signed",
         [&](std::vector<unsigned char> *b) {
             (*b)[entries_at + 128 + 64] ^= 1;
             // The flipped bit is in the second entry's quantity. The new file signature covers
             // it, so just the entry's own checksum can tell.
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"serial chain broken, signed",
         [&](std::vector<unsigned char> *b) {
             ActivityFile f = sample_file();
             ActivityEntry e = f.entries[1];
             // The slot is encoded anew, which gives it a good checksum. What remains wrong is 44
             // following 41.
             e.serial = 44;
             activity_entry_encode(&e, b->data() + entries_at + 128);
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"first serial not the first entry's, signed",
         [](std::vector<unsigned char> *b) {
             // The header now says 40 while the first entry still carries 41.
             put_le64(b->data() + 88, 40);
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"a negative count, signed",
         [](std::vector<unsigned char> *b) {
             // The sixth count, which is company 1, kind 1 (1 * 4 + 1 = 5).
             put_le32(b->data() + 104 + 4 * 5, -1);
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"unknown flags, signed",
         [](std::vector<unsigned char> *b) {
             put_le32(b->data() + 84, 2);
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"a date that is no date, signed",
         [](std::vector<unsigned char> *b) {
             // Eleven characters and the NUL fill the 12-byte field. The form is right, but
             // February has no day 30, so a check of the form alone would pass it.
             std::memcpy(b->data() + 72, "Feb 30 2027", 12);
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"day 0 without the baseline flag, signed",
         [](std::vector<unsigned char> *b) {
             put_le32(b->data() + 60, 0);
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"bytes in the zero gap, signed",
         [](std::vector<unsigned char> *b) {
             (*b)[54] = 1;
             // Byte 54 lies in the gap at 53 to 55 between the tag and the season.
             resign(b);
         },
         ACTIVITY_FILE_BAD},
        {"another league",
         [](std::vector<unsigned char> *b) {
             ActivityFile f = sample_file();
             // The file is signed by the expected board, so the answer has to be OTHER_LEAGUE and
             // not FORGED.
             std::strcpy(f.league, "Test Leagu");
             *b = encoded(f);
         },
         ACTIVITY_FILE_OTHER_LEAGUE},
        {"another board's tag",
         [](std::vector<unsigned char> *b) {
             ActivityFile f = sample_file();
             std::strcpy(f.tag, "alphb");
             *b = encoded(f);
         },
         ACTIVITY_FILE_OTHER_LEAGUE},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> bytes = good;
        c.change(&bytes);
        ActivityFile untouched;
        // A marker value: after any refusal the season must still be -7, which shows that the
        // decoder did not fill the caller's struct.
        untouched.season = -7;
        int rc = activity_file_decode(bytes.data(), bytes.size(), &board_keys().public_key,
                                      TEST_LEAGUE, TEST_TAG, &untouched);
        EXPECT_EQ(c.result, rc) << c.what;
        EXPECT_EQ(-7, untouched.season) << c.what;
    }
}

TEST(ActivityFile, EncoderRefusesWhatTheDecoderWould) {
    struct Case {
        const char *what;
        std::function<void(ActivityFile *)> change;
    };
    // Each change leaves a file the coordinator would turn away, so the board must learn of it
    // before signing. The baseline case is wrong because sample_file's sequence is 4 where a
    // baseline needs 0.
    const Case cases[] = {
        {"a gap in the serials", [](ActivityFile *f) { f->entries[1].serial = 43; }},
        {"an entry of no known type", [](ActivityFile *f) { f->entries[0].type = 99; }},
        {"a baseline with a sequence", [](ActivityFile *f) { f->flags = ACTIVITY_FILE_BASELINE; }},
        {"an unsound tag", [](ActivityFile *f) { std::strcpy(f->tag, "al-pha"); }},
    };
    for (const Case &c : cases) {
        ActivityFile f = sample_file();
        c.change(&f);
        std::vector<unsigned char> bytes;
        EXPECT_EQ(ACTIVITY_FILE_BAD, activity_file_encode(&f, &board_keys().secret_key, &bytes))
            << c.what;
    }
}

TEST(ActivityFile, NamesAreMadeAndReadBack) {
    char name[LEAGUE_DAY_NAME_SIZE];
    // The space becomes an underscore, the exclamation mark is dropped and the tag is lower-cased.
    // Day 0 is accepted, while season 0 and day -1 are refused below.
    ASSERT_EQ(0, league_activity_file_name("Test League!", "Alpha7", 2, 0, name));
    EXPECT_STREQ("test_league-alpha7-s2-d0.vla", name);
    EXPECT_EQ(-1, league_activity_file_name(TEST_LEAGUE, "al-pha", 1, 1, name));
    EXPECT_EQ(-1, league_activity_file_name(TEST_LEAGUE, TEST_TAG, 0, 1, name));
    EXPECT_EQ(-1, league_activity_file_name(TEST_LEAGUE, TEST_TAG, 1, -1, name));

    struct Case {
        const char *name;
        const char *tag;   // nullptr: not an activity file's name
        int32_t season, day;
    };
    // The pairs sit on the limits: day 2147483647 is read and one more is refused, and "d0" is
    // read while "d00" and "d01" have a leading zero. "b-s1-d1.vla" fails because nothing is left
    // for the league part once the tag is taken.
    const Case cases[] = {
        {"test_league-alpha7-s2-d0.vla", "alpha7", 2, 0},
        {"TEST_LEAGUE-ALPHA7-S12-D345.VLA", "alpha7", 12, 345},
        {"a-b-s1-d2147483647.vla", "b", 1, 2147483647},
        {"a-b-s1-d2147483648.vla", nullptr, 0, 0},
        {"a-b-s0-d1.vla", nullptr, 0, 0},
        {"a-b-s1-d01.vla", nullptr, 0, 0},
        {"a-b-s1-d00.vla", nullptr, 0, 0},
        {"a-b-s1-d1.vld", nullptr, 0, 0},
        {"a-b-s1-d1.vla.part", nullptr, 0, 0},
        {".a-b-s1-d1.vla", nullptr, 0, 0},
        {"b-s1-d1.vla", nullptr, 0, 0},
        {"a--s1-d1.vla", nullptr, 0, 0},
        {"a-toolongtag-s1-d1.vla", nullptr, 0, 0},
        {"a-b_c-s1-d1.vla", nullptr, 0, 0},
        {"a-b-s1-d.vla", nullptr, 0, 0},
        {"", nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        // Preset so that a refused name can be shown to leave the caller's tag alone.
        char tag[LEAGUE_TAG_SIZE] = "x";
        int32_t season = -1, day = -1;
        int rc = league_activity_name_parse(c.name, tag, &season, &day);
        if (c.tag == nullptr) {
            EXPECT_EQ(-1, rc) << c.name;
            EXPECT_STREQ("x", tag) << c.name;
            continue;
        }
        ASSERT_EQ(0, rc) << c.name;
        EXPECT_STREQ(c.tag, tag) << c.name;
        EXPECT_EQ(c.season, season) << c.name;
        EXPECT_EQ(c.day, day) << c.name;
    }
}
