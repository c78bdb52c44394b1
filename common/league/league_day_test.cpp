// The league day file: a round trip, and hostile files refused before anything is trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "common/default_market.h"
#include "common/league/league_day.h"
#include "common/market_file.h"

namespace {

// A fresh key pair. EXPECT is used because a constructor returns no value and so cannot hold an
// ASSERT.
struct Keys {
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
    Keys() { EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key)); }
};

// Made on the first call and kept, so what one helper signs another can check with the matching
// public key.
const Keys &coordinator() {
    static Keys keys;
    return keys;
}

// Clears the whole field first, so no older bytes stay behind the text. The text must be shorter
// than width, as the copy itself has no bound.
void set_text(char *field, int width, const char *text) {
    memset(field, 0, (size_t)width);
    memcpy(field, text, strlen(text));
}

// The built-in market as a league day, with the edges a sound file may hold: a trend of 9,
// a crash and a split flag, a code page 437 letter and older text after a NUL in a history,
// a leap day, today's price below zero.
LeagueDay sample_day() {
    // Fills the global market, which is copied into the day below.
    set_default_market();
    LeagueDay day;
    // Clears what no later line sets, so two samples do not differ by leftover stack bytes.
    memset(&day, 0, sizeof day);
    set_text(day.league, LEAGUE_NAME_SIZE, "Northern Exchange");
    day.season = 3;
    day.day = 41;
    // Above 32 bits, so a sequence cut to an int32_t on its way through the file would show.
    day.sequence = 5000000000LL;
    set_text(day.date, DATE_SIZE, "Feb 29 2028");
    day.market = market;
    // Must follow the copy of the market, which brings its own date: league_day_check refuses a
    // day whose market bears another date.
    memcpy(day.market.last_update, day.date, DATE_SIZE);
    day.market.general_trend = 9;
    Company &c = day.market.companies[4];
    c.trend[COMMON] = 9;
    c.crash_flag[COMMON] = 1;
    c.split_flag = 1;
    c.price[COMMON][0] = -3;
    set_text(c.history[1], HISTORY_WIDTH, "Caf\x82 chain");
    // The text before it ends at byte 10, so these eight bytes lie behind the NUL, where
    // field_text does not look.
    memcpy(c.history[1] + 20, "old text", 8);
    return day;
}

// Encodes a day that must be sound, into a buffer of exactly the file's size.
std::vector<unsigned char> encoded(const LeagueDay &day, const LeagueSecretKey &key) {
    std::vector<unsigned char> bytes(LEAGUE_DAY_FILE_SIZE);
    EXPECT_EQ(LEAGUE_DAY_OK, league_day_encode(&day, &key, bytes.data()));
    return bytes;
}

// Takes the size apart from the buffer, so a test can claim fewer bytes than are there, and checks
// against the coordinator's key whoever signed.
int decode(const std::vector<unsigned char> &bytes, size_t size, LeagueDay *out,
           const char *league = "Northern Exchange") {
    return league_day_decode(bytes.data(), size, &coordinator().public_key, league, out);
}

// For tests that need only the result code; the decoded day is dropped.
int decode(const std::vector<unsigned char> &bytes) {
    LeagueDay out;
    return decode(bytes, bytes.size(), &out);
}

TEST(LeagueDay, RoundTripKeepsEveryFieldAndTheMarketImage) {
    LeagueDay day = sample_day();
    std::vector<unsigned char> bytes = encoded(day, coordinator().secret_key);
    ASSERT_EQ(0, memcmp(bytes.data(), LEAGUE_DAY_MAGIC, LEAGUE_DAY_MAGIC_SIZE));
    LeagueDay out;
    ASSERT_EQ(LEAGUE_DAY_OK, decode(bytes, bytes.size(), &out));
    EXPECT_EQ(0, memcmp(out.league, day.league, LEAGUE_NAME_SIZE));
    EXPECT_EQ(3, out.season);
    EXPECT_EQ(41, out.day);
    EXPECT_EQ(5000000000LL, out.sequence);
    EXPECT_STREQ("Feb 29 2028", out.date);
    unsigned char sent[MARKET_FILE_SIZE], got[MARKET_FILE_SIZE];
    // The markets are compared as encoded images, since comparing the structs byte by byte would
    // take in their padding too.
    market_encode(&day.market, sent);
    market_encode(&out.market, got);
    EXPECT_EQ(0, memcmp(sent, got, MARKET_FILE_SIZE));
    // The market's image stands in the day file from byte 70, unchanged from what market_encode
    // gives.
    EXPECT_EQ(0, memcmp(sent, bytes.data() + 70, MARKET_FILE_SIZE)) << "market.dat's own image";
}

TEST(LeagueDay, EveryTruncationAndAByteMoreAreBad) {
    std::vector<unsigned char> bytes = encoded(sample_day(), coordinator().secret_key);
    LeagueDay out;
    // The buffer stays whole and only the size shrinks, so the decoder has to go by the size it is
    // given.
    for (size_t size = 0; size < bytes.size(); size++)
        ASSERT_EQ(LEAGUE_DAY_BAD, decode(bytes, size, &out)) << size << " bytes";
    bytes.push_back(0);
    EXPECT_EQ(LEAGUE_DAY_BAD, decode(bytes));
}

// Every bit of the file, flipped one at a time: a flip in the magic is bad; one in the
// version bad, or held when it makes the version later than known, as an unreadable newer
// file must be; one anywhere after them forged, since the signature is checked before any
// field is looked at.
TEST(LeagueDay, EveryFlippedBitIsRefused) {
    std::vector<unsigned char> bytes = encoded(sample_day(), coordinator().secret_key);
    for (size_t at = 0; at < bytes.size(); at++)
        for (int bit = 0; bit < 8; bit++) {
            // The same XOR before and after: the second one restores the byte ahead of the checks,
            // so each round starts from the sound file with a single bit changed.
            bytes[at] ^= (unsigned char)(1 << bit);
            int rc = decode(bytes);
            bytes[at] ^= (unsigned char)(1 << bit);
            // Bytes 0 to 7 are the magic and bytes 8 and 9 the version; the rest is covered by the
            // signature or is part of it.
            if (at < 8)
                ASSERT_EQ(LEAGUE_DAY_BAD, rc) << at << "." << bit;
            else if (at < 10)
                ASSERT_TRUE(rc == LEAGUE_DAY_HELD || rc == LEAGUE_DAY_BAD) << at << "." << bit;
            else
                ASSERT_EQ(LEAGUE_DAY_FORGED, rc) << at << "." << bit;
        }
    // Shows that the flips were all undone, so the refusals above came from one bit each.
    EXPECT_EQ(LEAGUE_DAY_OK, decode(bytes));
}

TEST(LeagueDay, AnotherKeyIsForgedEvenUnderTheExpectedKeyId) {
    // A second pair, unrelated to the coordinator's, signs an otherwise sound day.
    Keys other;
    std::vector<unsigned char> bytes = encoded(sample_day(), other.secret_key);
    EXPECT_EQ(LEAGUE_DAY_FORGED, decode(bytes));
    // Puts the coordinator's key id over the one in the file. The signature is still the other
    // key's, so the right id alone must not get the day accepted.
    league_key_id(&coordinator().public_key, bytes.data() + 8028);
    EXPECT_EQ(LEAGUE_DAY_FORGED, decode(bytes));
}

// The signature is good in each case, so only the name decides. The names tried include the start
// of the real one, the real one with a character more, and one that differs in case alone; the
// match must be exact.
TEST(LeagueDay, AnotherLeagueIsRefusedByName) {
    std::vector<unsigned char> bytes = encoded(sample_day(), coordinator().secret_key);
    LeagueDay out;
    for (const char *league :
         {"Southern Exchange", "Northern", "Northern Exchange2", "northern exchange", ""})
        EXPECT_EQ(LEAGUE_DAY_OTHER_LEAGUE, decode(bytes, bytes.size(), &out, league)) << league;
}

TEST(LeagueDay, ALaterVersionIsHeldWhateverItsSize) {
    std::vector<unsigned char> bytes = encoded(sample_day(), coordinator().secret_key);
    // The low byte of the version, which makes this a version 2 file.
    bytes[8] = 2;
    EXPECT_EQ(LEAGUE_DAY_HELD, decode(bytes));
    // Longer than a day file, then cut to 10 bytes, the least that still holds both version bytes:
    // the version has to be judged before the size.
    bytes.resize(9000);
    EXPECT_EQ(LEAGUE_DAY_HELD, decode(bytes));
    bytes.resize(10);
    EXPECT_EQ(LEAGUE_DAY_HELD, decode(bytes));
    bytes[8] = 0;
    bytes.resize(LEAGUE_DAY_FILE_SIZE);
    // Growing the file back filled it with zeros, so it is signed again; the refusal then cannot
    // come from a stale signature.
    league_day_sign(bytes.data(), &coordinator().secret_key);
    EXPECT_EQ(LEAGUE_DAY_BAD, decode(bytes)) << "version 0";
}

// One way to spoil a sound day: spoil changes the sample in place, and what names the case when a
// check fails.
struct BadField {
    const char *what;
    std::function<void(LeagueDay *)> spoil;
};

// Signed with the coordinator's own key, yet out of range: refused all the same, and never
// signed by the encoder.
TEST(LeagueDay, FieldsOutOfRangeAreBadUnderAGoodSignature) {
    // Each case breaks one rule of league_day_check and leaves the rest sound, so a check that was
    // dropped shows under its own name.
    const BadField cases[] = {
        {"empty league name", [](LeagueDay *d) { set_text(d->league, LEAGUE_NAME_SIZE, ""); }},
        {"control byte in league name", [](LeagueDay *d) { d->league[3] = '\x1b'; }},
        {"league name not NUL-padded", [](LeagueDay *d) { d->league[30] = 'x'; }},
        {"league name of 32 bytes", [](LeagueDay *d) { memset(d->league, 'N', LEAGUE_NAME_SIZE); }},
        {"season 0", [](LeagueDay *d) { d->season = 0; }},
        {"negative day", [](LeagueDay *d) { d->day = -1; }},
        {"sequence 0", [](LeagueDay *d) { d->sequence = 0; }},
        {"no such day", [](LeagueDay *d) { memcpy(d->date, "Feb 30 2028", 12); }},
        {"no leap day", [](LeagueDay *d) { memcpy(d->date, "Feb 29 2027", 12); }},
        {"month in lower case", [](LeagueDay *d) { memcpy(d->date, "feb 28 2028", 12); }},
        {"day without its zero", [](LeagueDay *d) { memcpy(d->date, "Feb  1 2028", 12); }},
        {"date without NUL", [](LeagueDay *d) { d->date[11] = 'x'; }},
        {"market dated another day",
         [](LeagueDay *d) { memcpy(d->market.last_update, "Feb 28 2028", 12); }},
        {"general trend 10", [](LeagueDay *d) { d->market.general_trend = 10; }},
        {"general trend -1", [](LeagueDay *d) { d->market.general_trend = -1; }},
        {"symbol of two letters", [](LeagueDay *d) { d->market.companies[0].symbol[2] = '\0'; }},
        {"symbol without NUL", [](LeagueDay *d) { d->market.companies[0].symbol[3] = 'X'; }},
        {"escape in a name", [](LeagueDay *d) { d->market.companies[1].name[0] = '\x1b'; }},
        {"empty name", [](LeagueDay *d) { d->market.companies[1].name[0] = '\0'; }},
        {"history line without NUL",
         [](LeagueDay *d) { memset(d->market.companies[2].history[5], 'a', HISTORY_WIDTH); }},
        {"DEL in a history", [](LeagueDay *d) { d->market.companies[2].history[0][0] = '\x7f'; }},
        {"company type 3", [](LeagueDay *d) { d->market.companies[3].company_type = 3; }},
        {"crash flag 2", [](LeagueDay *d) { d->market.companies[3].crash_flag[BONDS] = 2; }},
        {"split flag -1", [](LeagueDay *d) { d->market.companies[3].split_flag = -1; }},
        {"negative total", [](LeagueDay *d) { d->market.companies[5].total[OPTIONS] = -1; }},
        {"available above total",
         [](LeagueDay *d) {
             // One above the total is the nearest value that breaks available <= total.
             d->market.companies[5].available[COMMON] = d->market.companies[5].total[COMMON] + 1;
         }},
        {"negative available", [](LeagueDay *d) { d->market.companies[5].available[BONDS] = -1; }},
        {"trend 10", [](LeagueDay *d) { d->market.companies[6].trend[PREFERRED] = 10; }},
        {"negative trend", [](LeagueDay *d) { d->market.companies[6].trend[PREFERRED] = -1; }},
        {"negative initial price",
         [](LeagueDay *d) { d->market.companies[7].initial_price[COMMON] = -1; }},
        {"negative conversion price",
         [](LeagueDay *d) { d->market.companies[8].conversion_price = -1; }},
        {"negative split price", [](LeagueDay *d) { d->market.companies[9].split_price = -1; }},
        {"negative bond value", [](LeagueDay *d) { d->market.companies[11].bond_value = -1; }},
    };
    for (const BadField &c : cases) {
        // A new sample for each case, so an earlier spoiling cannot hide what this one tests.
        LeagueDay day = sample_day();
        c.spoil(&day);
        std::vector<unsigned char> bytes(LEAGUE_DAY_FILE_SIZE);
        EXPECT_EQ(LEAGUE_DAY_BAD, league_day_encode(&day, &coordinator().secret_key, bytes.data()))
            << c.what;
        // The encoder has just refused this day, so the file is built by packing and signing it
        // directly. That gives a good signature over a bad field, and the decoder has to find the
        // field by its own check.
        league_day_pack(&day, bytes.data());
        ASSERT_EQ(LEAGUE_DAY_OK, league_day_sign(bytes.data(), &coordinator().secret_key));
        EXPECT_EQ(LEAGUE_DAY_BAD, decode(bytes)) << c.what;
    }
}

}   // namespace
