// market.lgd: the record's layout, and a damaged record never taken for a state.
#include "common/league/league_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The bytes of the numbers and the key id all differ, so a swapped, shifted or wrongly ordered
// field shows up as a wrong byte.
LeagueState sample_state() {
    LeagueState s;
    // Clears the padding too, because the round trip compares whole structs with memcmp.
    memset(&s, 0, sizeof s);
    strcpy(s.league, "North Star");
    s.season = 0x01020304;
    s.day = 0x05060708;
    s.sequence = 0x1112131415161718LL;
    strcpy(s.date, "Jan 03 2027");
    for (int i = 0; i < LEAGUE_KEY_ID_SIZE; i++)
        s.key_id[i] = (unsigned char)(0xa0 + i);
    return s;
}

}   // namespace

TEST(LeagueState, EachFieldSitsAtItsOffset) {
    LeagueState s = sample_state();
    unsigned char b[LEAGUE_STATE_SIZE];
    league_state_encode(&s, b);
    EXPECT_EQ(0, memcmp(b, "VTXLGST\x1a", 8));
    EXPECT_EQ(1, b[8]);
    EXPECT_EQ(0, b[9]);
    EXPECT_EQ(0, memcmp(b + 10, "North Star\0", 11));
    // The low byte comes first: 0x01020304 puts 0x04 at 42 and 0x01 at 45.
    EXPECT_EQ(0x04, b[42]);
    EXPECT_EQ(0x01, b[45]);
    EXPECT_EQ(0x08, b[46]);
    EXPECT_EQ(0x18, b[50]);
    EXPECT_EQ(0x11, b[57]);
    EXPECT_EQ(0, memcmp(b + 58, "Jan 03 2027", 12));
    EXPECT_EQ(0xa0, b[70]);
    EXPECT_EQ(0xa7, b[77]);
    LeagueState back;
    ASSERT_EQ(LEAGUE_STATE_OK, league_state_decode(b, LEAGUE_STATE_SIZE, &back));
    EXPECT_EQ(0, memcmp(&s, &back, sizeof s));
}

// Each case spoils one thing in an otherwise sound record. Byte 40 lies in the padding of the name
// field, which runs from 10 to 41, and byte 69 is the NUL that ends the date.
TEST(LeagueState, ADamagedRecordIsRefused) {
    const struct {
        const char *what;
        int at;   // byte changed; -1 the size
        unsigned char to;
    } cases[] = {
        {"magic", 0, 'X'},         {"version", 8, 2},
        {"empty name", 10, 0},     {"text after the name's NUL", 40, 'x'},
        {"season 0", 42, 0},       {"day negative", 49, 0x80},
        {"date month", 58, 'j'},   {"date unterminated", 69, ' '},
        {"one byte short", -1, 0},
    };
    for (const auto &c : cases) {
        LeagueState s = sample_state();
        s.season = 1;
        // With the day at 1, setting its top byte to 0x80 gives 0x80000001, which reads as
        // negative.
        s.day = 1;
        unsigned char b[LEAGUE_STATE_SIZE];
        league_state_encode(&s, b);
        // The season case clears the whole four-byte field, so it is zero whatever the sample
        // held.
        if (c.at == 45 || c.at == 42)
            memset(b + 42, 0, 4);
        else if (c.at >= 0)
            b[c.at] = c.to;
        LeagueState back;
        // The size case leaves the bytes sound and only claims 77 of them.
        EXPECT_EQ(LEAGUE_STATE_BAD,
                  league_state_decode(b, c.at < 0 ? LEAGUE_STATE_SIZE - 1 : LEAGUE_STATE_SIZE,
                                      &back))
            << c.what;
    }
}
