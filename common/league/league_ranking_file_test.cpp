// The league ranking file: a round trip, and hostile files refused before anything is shown.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sodium.h>
#include <vector>

#include "common/le_bytes.h"
#include "common/league/league_ranking_test_support.h"

namespace {

// Three top places (a tie, a negative worth, a code page 437 letter and an escape byte in
// names as boards store them), two of the board's players, two unverified.
LeagueRanking sample_ranking() {
    // The base ranking brings 41 verified and 3 unverified players in the league, figures the
    // cases below count on.
    LeagueRanking r = league_test_ranking(2, 5);   // CAROL unverified at entry 77
    // Above 2^32 (4294967296), so a sequence cut to 32 bits would show up in the round trip.
    r.sequence = 5000000000LL;
    league_set_text(r.date, DATE_SIZE, "Feb 29 2028");
    r.made = 1830000000;
    // Ranks 1 and 2 tie on 90000, which is allowed since worth may stay level while the rank
    // rises. In the literals a space and a bracket end the hex escapes, which would otherwise take
    // in further hex digits.
    r.top = {league_test_place(1, "beta", "Ren\x82 Dubois", 90000),
             league_test_place(2, "alpha", "ANN CARROLL", 90000),
             league_test_place(3, "gamma", "X\x1b[2J", -150)};
    r.board_players = {league_test_place(2, "alpha", "ANN CARROLL", 90000),
                       league_test_place(40, "alpha", "bob", -9000)};
    // A copy, not a reference, so push_back below may move the vector's storage without harm. It
    // keeps the first entry's tag and replaces the rest.
    RankingUnverified u = r.board_unverified[0];
    league_set_text(u.name, NAME_SIZE, "DAVE");
    u.serial = 0;
    league_set_text(u.reason, LEAGUE_REASON_SIZE, "changed by the sysop in the editor");
    r.board_unverified.push_back(u);
    return r;
}

// For rankings meant to be sound. Cases the encoder must refuse call league_ranking_encode
// directly to see its result.
std::vector<unsigned char> encoded(const LeagueRanking &r,
                                   const LeagueSecretKey &key = test_coordinator().secret_key) {
    return league_test_ranking_file(r, key);
}

// The size is apart from the vector so that a test can offer a shorter file without copying it.
int decode(const std::vector<unsigned char> &bytes, size_t size, LeagueRanking *out,
           const char *league = TEST_LEAGUE, const char *tag = TEST_TAG) {
    return league_ranking_decode(bytes.data(), size, &test_coordinator().public_key, league, tag,
                                 out);
}

int decode(const std::vector<unsigned char> &bytes) {
    LeagueRanking out;
    return decode(bytes, bytes.size(), &out);
}

// Signs the bytes again as they stand, as a coordinator that wrote them so would.
void resign(std::vector<unsigned char> *bytes) {
    // The signature covers all before it, the key id included, which stays as it stands.
    // Re-signing gets an altered file past the signature check, so the result shows what the other
    // checks make of it.
    size_t signed_size = bytes->size() - LEAGUE_SIGNATURE_SIZE;
    crypto_sign_detached(bytes->data() + signed_size, nullptr, bytes->data(), signed_size,
                         test_coordinator().secret_key.bytes);
}

// Header, 3 + 2 places, 2 unverified players and trailer: 116 + 280 + 264 + 72 = 732 bytes.
constexpr size_t SAMPLE_SIZE = 116 + 56 * 5 + 132 * 2 + 72;

// The texts are compared up to their NUL, so leftovers behind a name in the ranking that was
// encoded do not count as a difference.
void expect_place(const RankingPlace &want, const RankingPlace &got) {
    EXPECT_EQ(want.rank, got.rank);
    EXPECT_STREQ(want.tag, got.tag);
    EXPECT_STREQ(want.name, got.name);
    EXPECT_EQ(want.net_worth, got.net_worth);
}

TEST(LeagueRankingFile, RoundTripKeepsEveryField) {
    LeagueRanking r = sample_ranking();
    // "ANN CARROLL" ends at byte 11, so these three bytes at 20 to 22 lie behind its NUL but
    // inside the 32-byte field.
    memcpy(r.top[1].name + 20, "old", 3);   // a record's older text after its NUL
    std::vector<unsigned char> bytes = encoded(r);
    ASSERT_EQ(SAMPLE_SIZE, bytes.size());
    // Seven written characters and the literal's own NUL make the eight bytes compared.
    EXPECT_EQ(0, memcmp(bytes.data(), "VTXRNK\x1a", 8));
    LeagueRanking out;
    ASSERT_EQ(LEAGUE_RANKING_OK, decode(bytes, bytes.size(), &out));
    EXPECT_STREQ(TEST_LEAGUE, out.league);
    EXPECT_STREQ(TEST_TAG, out.tag);
    EXPECT_EQ(2, out.season);
    EXPECT_EQ(5, out.day);
    EXPECT_EQ(5000000000LL, out.sequence);
    EXPECT_STREQ("Feb 29 2028", out.date);
    EXPECT_EQ(1830000000, out.made);
    EXPECT_EQ(41, out.verified_count);
    EXPECT_EQ(3, out.unverified_count);
    ASSERT_EQ(3u, out.top.size());
    ASSERT_EQ(2u, out.board_players.size());
    ASSERT_EQ(2u, out.board_unverified.size());
    for (size_t i = 0; i < 3; i++)
        expect_place(r.top[i], out.top[i]);
    for (size_t i = 0; i < 2; i++)
        expect_place(r.board_players[i], out.board_players[i]);
    EXPECT_EQ(0, out.top[1].name[20]) << "only the name up to its NUL is sent";
    EXPECT_STREQ("CAROL", out.board_unverified[0].name);
    EXPECT_EQ(77, out.board_unverified[0].serial);
    EXPECT_STREQ("a trade at a price never published", out.board_unverified[0].reason);
    EXPECT_EQ(0, out.board_unverified[1].serial);

    // With the three lists empty just the header and trailer remain: 116 + 72 = 188 bytes.
    // Decoding into the same out also shows that the earlier lists are replaced, not added to.
    LeagueRanking empty = sample_ranking();
    empty.verified_count = empty.unverified_count = 0;
    empty.top.clear();
    empty.board_players.clear();
    empty.board_unverified.clear();
    bytes = encoded(empty);
    ASSERT_EQ(188u, bytes.size());
    EXPECT_EQ(LEAGUE_RANKING_OK, decode(bytes, bytes.size(), &out));
    EXPECT_TRUE(out.top.empty());
}

// Every length short of the whole file, and a byte more: none is read.
TEST(LeagueRankingFile, EveryTruncationAndAByteMoreAreBad) {
    std::vector<unsigned char> bytes = encoded(sample_ranking());
    LeagueRanking out;
    // Below 10 bytes there is no version to read, below 188 no room for header and trailer, and
    // from 188 to 731 the counts ask for 732. These tests come before the signature, so the result
    // is BAD and not FORGED.
    for (size_t size = 0; size < bytes.size(); size++)
        ASSERT_EQ(LEAGUE_RANKING_BAD, decode(bytes, size, &out)) << size << " bytes";
    bytes.push_back(0);
    EXPECT_EQ(LEAGUE_RANKING_BAD, decode(bytes));
}

// A flip in the magic is bad; in the version bad or held; in the three counts bad (the size
// no longer agrees); anywhere else forged, as the signature is checked before the fields.
TEST(LeagueRankingFile, EveryFlippedBitIsRefused) {
    std::vector<unsigned char> bytes = encoded(sample_ranking());
    for (size_t at = 0; at < bytes.size(); at++)
        for (int bit = 0; bit < 8; bit++) {
            // The bit is flipped back before the assertions, so each round starts from the sound
            // file; the last line of the test confirms that.
            bytes[at] ^= (unsigned char)(1 << bit);
            int rc = decode(bytes);
            bytes[at] ^= (unsigned char)(1 << bit);
            // Version 1 with bit 0 flipped is 0, which is bad; another flipped bit gives 3, 5, 257
            // and so on, which are later versions and held. Bytes 10 and 11 must be zero, yet a
            // flip there is forged, as the gaps are looked at after the signature.
            if (at < 8 || (at >= 104 && at < 116))
                ASSERT_EQ(LEAGUE_RANKING_BAD, rc) << at << "." << bit;
            else if (at < 10)
                ASSERT_TRUE(rc == LEAGUE_RANKING_HELD || rc == LEAGUE_RANKING_BAD)
                    << at << "." << bit;
            else
                ASSERT_EQ(LEAGUE_RANKING_FORGED, rc) << at << "." << bit;
        }
    EXPECT_EQ(LEAGUE_RANKING_OK, decode(bytes));
}

TEST(LeagueRankingFile, AnotherKeyIsForgedEvenUnderTheExpectedKeyId) {
    LeagueKeys other;
    std::vector<unsigned char> bytes = encoded(sample_ranking(), other.secret_key);
    EXPECT_EQ(LEAGUE_RANKING_FORGED, decode(bytes));
    // The key id is the first 8 bytes of the 72-byte trailer. With the expected id in place, it is
    // the signature itself that has to give the file away.
    league_key_id(&test_coordinator().public_key, bytes.data() + bytes.size() - 72);
    EXPECT_EQ(LEAGUE_RANKING_FORGED, decode(bytes));
}

TEST(LeagueRankingFile, AnotherLeagueOrBoardIsRefused) {
    std::vector<unsigned char> bytes = encoded(sample_ranking());
    LeagueRanking out;
    // The league must match to the letter, so another case or one character more is refused. For
    // the tag, "alph" shows that a beginning is not enough, and "all" that it is no wildcard for a
    // board's own file.
    const struct {
        const char *league, *tag;
    } cases[] = {{"Other League", TEST_TAG}, {"test league", TEST_TAG},
                 {"Test League2", TEST_TAG}, {"", TEST_TAG},
                 {TEST_LEAGUE, "beta"},      {TEST_LEAGUE, "alph"},
                 {TEST_LEAGUE, "all"},       {TEST_LEAGUE, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(LEAGUE_RANKING_OTHER_LEAGUE, decode(bytes, bytes.size(), &out, c.league, c.tag))
            << c.league << " / " << c.tag;
    // The board's own tag in another case is still its own: tags are unique without case.
    EXPECT_EQ(LEAGUE_RANKING_OK, decode(bytes, bytes.size(), &out, TEST_LEAGUE, "ALPHA"));
    // The coordinator's copy is accepted when "all" is what the caller asks for; the tag is
    // compared like a board's.
    LeagueRanking all = sample_ranking();
    league_set_text(all.tag, LEAGUE_TAG_SIZE, "all");
    bytes = encoded(all);
    EXPECT_EQ(LEAGUE_RANKING_OK, decode(bytes, bytes.size(), &out, TEST_LEAGUE, "all"));
}

TEST(LeagueRankingFile, ALaterVersionIsHeldWhateverItsSize) {
    std::vector<unsigned char> bytes = encoded(sample_ranking());
    // The file is not signed again, so HELD here also shows that the version is judged before the
    // signature.
    bytes[8] = 2;
    EXPECT_EQ(LEAGUE_RANKING_HELD, decode(bytes));
    // Ten bytes are the shortest file whose version can be read; one byte less would be bad.
    bytes.resize(10);
    EXPECT_EQ(LEAGUE_RANKING_HELD, decode(bytes));
}

// Counts that ask for more places than the file holds, up to the largest a field carries,
// signed all the same: bad, and nothing is read beyond the file.
TEST(LeagueRankingFile, CountsBeyondTheSizeAreBad) {
    // -1 is read as 4294967295. 0x1000000 unverified players would need 16777216 * 132 =
    // 2214592512 bytes, more than an int32_t holds, so the sum has to be done in 64 bits.
    const struct {
        int at;
        int64_t value;
    } cases[] = {{104, 4},          {108, 3},  {112, 3},         {104, -1},
                 {108, 0x7fffffff}, {112, -1}, {112, 0x1000000}, {108, 0x492492}};
    for (const auto &c : cases) {
        std::vector<unsigned char> bytes = encoded(sample_ranking());
        put_le32(bytes.data() + c.at, (int32_t)c.value);
        resign(&bytes);
        EXPECT_EQ(LEAGUE_RANKING_BAD, decode(bytes)) << c.at << " = " << c.value;
    }
    // Counts that move places between the lists keep the size: the fields then tell.
    std::vector<unsigned char> bytes = encoded(sample_ranking());
    // 5 + 0 places take the same room as 3 + 2, so the size check passes. The fourth place then
    // has rank 2 where a top list needs 4.
    put_le32(bytes.data() + 104, 5);
    put_le32(bytes.data() + 108, 0);
    resign(&bytes);
    EXPECT_EQ(LEAGUE_RANKING_BAD, decode(bytes)) << "ranks 1, 2, 3, 2, 40 as a top list";
}

// One fault: what names it in a failure message, and spoil puts it into an otherwise sound
// ranking.
struct BadField {
    const char *what;
    std::function<void(LeagueRanking *)> spoil;
};

// Out of range under the coordinator's own signature: the encoder refuses to sign, and a
// file signed so anyway is bad.
TEST(LeagueRankingFile, FieldsOutOfRangeAreBadUnderAGoodSignature) {
    // Each case starts from a fresh sample. The limits come from its numbers: rank 42 is one past
    // the 41 verified, an unverified count of 1 is below the 2 listed, and a worth of 90001 at
    // rank 40 beats the 90000 at rank 2. Nine letters fill a tag field and leave no room for its
    // NUL.
    const BadField cases[] = {
        {"empty league", [](LeagueRanking *r) { memset(r->league, 0, LEAGUE_NAME_SIZE); }},
        {"escape in league", [](LeagueRanking *r) { r->league[2] = '\x1b'; }},
        {"tag not a tag", [](LeagueRanking *r) { r->tag[1] = '-'; }},
        {"season 0", [](LeagueRanking *r) { r->season = 0; }},
        {"day 0", [](LeagueRanking *r) { r->day = 0; }},
        {"sequence 0", [](LeagueRanking *r) { r->sequence = 0; }},
        {"no such date", [](LeagueRanking *r) { memcpy(r->date, "Feb 30 2028", 12); }},
        {"time before 1970", [](LeagueRanking *r) { r->made = -1; }},
        {"negative unverified count", [](LeagueRanking *r) { r->unverified_count = -1; }},
        {"more top places than verified", [](LeagueRanking *r) { r->verified_count = 2; }},
        {"more unverified than the league's", [](LeagueRanking *r) { r->unverified_count = 1; }},
        {"a rank beyond the verified", [](LeagueRanking *r) { r->board_players[1].rank = 42; }},
        {"top ranks not 1, 2, 3", [](LeagueRanking *r) { r->top[2].rank = 4; }},
        {"a rank of 0", [](LeagueRanking *r) { r->board_players[0].rank = 0; }},
        {"ranks not rising", [](LeagueRanking *r) { r->board_players[1].rank = 2; }},
        {"a better worth below a worse",
         [](LeagueRanking *r) { r->board_players[1].net_worth = 90001; }},
        {"a place's tag empty", [](LeagueRanking *r) { memset(r->top[0].tag, 0, 9); }},
        {"a place's tag of nine letters", [](LeagueRanking *r) { memset(r->top[0].tag, 'a', 9); }},
        {"an empty name", [](LeagueRanking *r) { memset(r->top[1].name, 0, NAME_SIZE); }},
        {"a name without its NUL", [](LeagueRanking *r) { memset(r->top[1].name, 'A', 32); }},
        {"a negative serial", [](LeagueRanking *r) { r->board_unverified[0].serial = -5; }},
        {"an escape in a reason", [](LeagueRanking *r) { r->board_unverified[0].reason[3] = 27; }},
        {"a CP437 letter in a reason",
         [](LeagueRanking *r) { r->board_unverified[1].reason[0] = '\x82'; }},
        {"a reason without its NUL",
         [](LeagueRanking *r) { memset(r->board_unverified[1].reason, 'a', 80); }},
    };
    for (const BadField &c : cases) {
        LeagueRanking r = sample_ranking();
        c.spoil(&r);
        std::vector<unsigned char> bytes;
        EXPECT_EQ(LEAGUE_RANKING_BAD,
                  league_ranking_encode(&r, &test_coordinator().secret_key, &bytes))
            << c.what;
    }
    // The same faults written straight into a signed file, with the bytes after a NUL and
    // the zero fields that the encoder never lets through.
    const struct {
        const char *what;
        size_t at;
        unsigned char byte;
    } raw[] = {
        {"reason's control byte", 116 + 56 * 5 + 52 + 2, 0x07},
        {"text after a reason's NUL", 116 + 56 * 5 + 132 - 1, 'x'},
        {"text after a name's NUL", 116 + 56 + 16 + 30, 'x'},
        {"text after the league's NUL", 12 + 31, 'x'},
        {"text after a tag's NUL", 44 + 8, 'x'},
        {"zero after the version", 11, 1},
        {"zero after the tag", 54, 1},
        {"zero after the date", 85, 1},
        {"zero in a place", 116 + 13, 1},
        {"zero after a worth", 116 + 55, 1},
        {"zero in an unverified", 116 + 56 * 5 + 10, 1},
    };
    for (const auto &c : raw) {
        std::vector<unsigned char> bytes = encoded(sample_ranking());
        // Signing again after the change means that BAD can come from the field checks alone;
        // without it the file would be forged.
        bytes[c.at] = c.byte;
        resign(&bytes);
        EXPECT_EQ(LEAGUE_RANKING_BAD, decode(bytes)) << c.what;
    }
}

TEST(LeagueRankingFile, NamesAreTheDayFilesWithTheirOwnEnding) {
    char name[LEAGUE_DAY_NAME_SIZE];
    // The league is lower-cased with its space turned into an underscore, and the tag is
    // lower-cased too.
    ASSERT_EQ(0, league_ranking_file_name("Test League", "Alpha", 2, 17, name));
    EXPECT_STREQ("test_league-alpha-s2-d17.vlr", name);
    // A hyphen separates the parts of the name, and a tag that holds one is refused.
    EXPECT_EQ(-1, league_ranking_file_name("Test League", "no-tag", 2, 17, name));
    EXPECT_EQ(-1, league_ranking_file_name("Test League", "alpha", 0, 17, name));

    // The refused names include a day file's own ending, a leading dot, season 0, a further ending
    // after .vlr and a name without its league part.
    const struct {
        const char *name;
        int rc;
        int32_t season, day;
    } cases[] = {
        {"test_league-alpha-s2-d17.vlr", 0, 2, 17},
        {"TEST_LEAGUE-ALL-S3-D1.VLR", 0, 3, 1},
        {"test_league-alpha-s2-d17.vld", -1, 0, 0},
        {"test_league-alpha-s2-d17.vla", -1, 0, 0},
        {".test_league-alpha-s2-d17.vlr", -1, 0, 0},
        {"test_league-alpha-s0-d17.vlr", -1, 0, 0},
        {"test_league-alpha-s2-d17.vlr.tmp", -1, 0, 0},
        {"alpha-s2-d17.vlr", -1, 0, 0},
        {"", -1, 0, 0},
    };
    for (const auto &c : cases) {
        // Set afresh for each name, so a result left from the name before cannot pass for this
        // one's.
        int32_t season = 0, day = 0;
        EXPECT_EQ(c.rc, league_ranking_name_parse(c.name, &season, &day)) << c.name;
        if (c.rc == 0) {
            EXPECT_EQ(c.season, season) << c.name;
            EXPECT_EQ(c.day, day) << c.name;
        }
    }
}

}   // namespace
