// check: each kind of damage is found and named, sound files pass.
#include <gtest/gtest.h>

#include "common/player_block.h"
#include "marketctl/ctl_test_support.h"
#include "marketctl/inspect.h"

namespace {

using namespace ctltest;

// One set of data files held in memory, so that a test can damage it before put writes it out.
struct Files {
    std::vector<Player> players;
    Market image;
    size_t partial = 0;   // junk bytes after the records
    int market_bytes = MARKET_FILE_SIZE;
};

// Two players with different names, dated today. Their holdings in company 3 give the balance
// check something to add up: 40 held and 15 short leave 499945 of 500000 common units available.
// The image is worked out last because it depends on those holdings.
Files sound_files() {
    Files f;
    f.players = {player("ANNE ARBOR", today(), 5000), player("BEN BAYOU", today(), 7000)};
    f.players[0].holdings[3].held[COMMON] = 40;
    f.players[1].holdings[3].short_shares = 15;
    f.image = balanced_market(f.players);
    return f;
}

// The image is encoded in full and then cut to market_bytes, which must not exceed
// MARKET_FILE_SIZE.
void put(const Files &f) {
    write_players(f.players, f.partial);
    unsigned char bytes[MARKET_FILE_SIZE];
    market_encode(&f.image, bytes);
    put_file("market.dat", std::vector<unsigned char>(bytes, bytes + f.market_bytes));
}

TEST(Check, SoundFilesHaveNoProblems) {
    ScopedWorkDir dir;
    put(sound_files());
    std::string out;
    EXPECT_EQ(0, run(ctl_check, CtlOptions(), &out)) << out;
    EXPECT_TRUE(has(out, "market.plr: 2 players")) << out;
    EXPECT_TRUE(has(out, "No problems found.")) << out;
}

// Each case does one damage to sound files and expects exactly one problem, so a damage that also
// upset another check would fail the test. The market image is computed before the damage, which
// is why changing a holding or an available count afterwards puts it out of balance: 499945 + 5
// gives the reported 499950, and the sum becomes 500005. The added third player holds nothing and
// so leaves the balance alone. Reports number records from 1, so indexes 0 and 2 appear as records
// 1 and 3.
TEST(Check, EachDamageIsAProblemNamedInTheReport) {
    const struct {
        const char *what;
        void (*damage)(Files *);
        const char *reported;
    } cases[] = {
        {"partial record", [](Files *f) { f->partial = 100; },
         "market.plr: a partial record of 100 bytes at the end"},
        {"cut market", [](Files *f) { f->market_bytes = 3000; },
         "market.dat: cut short at 3000 of 7958 bytes (4 whole companies)"},
        {"same name, other case and blanks",
         [](Files *f) { f->players.push_back(player("anne arbor  ", "Jan 05 2020", 10)); },
         "market.plr: the name \"ANNE ARBOR\" is stored 2 times (records 1, 3); record 1 was played last"},
        {"not a date", [](Files *f) { std::memcpy(f->players[1].last_played, "Foo 12 2020", 12); },
         "market.plr: record 2 (BEN BAYOU): last played: \"Foo 12 2020\" is not a date"},
        {"after today", [](Files *f) { std::memcpy(f->image.last_update, "Jan 01 2999", 12); },
         "market.dat: last update: Jan 01 2999 is after today"},
        {"units out of balance", [](Files *f) { f->image.companies[3].available[COMMON] += 5; },
         "market.dat: ALG common: available 499950 + held 40 + short 15 = 500005, but the total "
         "is 500000"},
        {"held out of balance", [](Files *f) { f->players[0].holdings[4].held[BONDS] += 1; },
         "market.dat: SBG bonds: available 5000 + held 1 + short 0 = 5001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so that no case sees the files of the one before.
        ScopedWorkDir dir;
        Files f = sound_files();
        c.damage(&f);
        put(f);
        std::string out;
        EXPECT_EQ(1, run(ctl_check, CtlOptions(), &out));
        EXPECT_TRUE(has(out, std::string("PROBLEM ") + c.reported)) << out;
        EXPECT_TRUE(has(out, "1 problem found.")) << out;
    }
}

// The later record of a name is kept when it was played later, by date, then by the time of
// day its session was booked.
TEST(Check, TheRecordPlayedLastIsTheOneToKeep) {
    ScopedWorkDir dir;
    Files f = sound_files();
    f.players.push_back(player("Ben Bayou", "Jan 05 2020", 1));
    f.players[1].reserved = 500;
    // Index 3 has the same date as index 1, so only reserved can decide between them, and 900
    // beats 500. Index 2 has an older date and loses to both.
    f.players.push_back(player("BEN BAYOU", f.players[1].last_played, 2));
    f.players[3].reserved = 900;
    put(f);
    static Inspection in;
    inspect_files(&in, today().c_str());
    ASSERT_EQ(1u, in.duplicates.size());
    // Inspection numbers records from 0, unlike the printed report.
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), in.duplicates[0].records);
    EXPECT_EQ(3, in.duplicates[0].keep);
}

}  // namespace

namespace {

using namespace ctltest;

// Names and dates are looked at record by record as the blocks of the file come: records
// far apart in other blocks are still seen as one name, and the reports keep counting.
TEST(Check, FindsNamesStoredTwiceAndBadDatesAcrossTheFile) {
    ScopedWorkDir dir;
    std::vector<Player> players;
    // The expected 354 players mean 118 records to a block. Indexes 2 and 99 are therefore in the
    // first block, 199 in the second, and 249 and 298 in the third, so both pairs of equal names
    // span blocks.
    for (int i = 0; i < 3 * PLAYER_BLOCK_RECORDS; i++)
        players.push_back(player("PLAYER " + std::to_string(i + 1), today(), 100 + i));
    players[249] = player("player 100 ", "Jan 05 2020", 5);   // the second of its name first,
    players[298] = player("Player 3", "Jan 05 2020", 6);      // though record 3 comes before 100
    std::memcpy(players[199].last_traded, "Foo 12 2020", 12);
    write_players(players, 300);
    write_market_file(balanced_market(players));
    std::string out;
    EXPECT_EQ(1, run(ctl_check, CtlOptions(), &out));
    const char *expected[] = {
        "market.plr: 354 players\n",
        "PROBLEM market.plr: a partial record of 300 bytes at the end\n",
        "PROBLEM market.plr: record 200 (PLAYER 200): last traded: \"Foo 12 2020\" is not a date\n",
        "PROBLEM market.plr: the name \"PLAYER 100\" is stored 2 times (records 100, 250); record "
        "100 was played last\n",
        "PROBLEM market.plr: the name \"PLAYER 3\" is stored 2 times (records 3, 299); record 3 "
        "was played last\n",
        "4 problems found.\n",
    };
    // Each search starts where the last line was found, so the lines must come in this order,
    // though other text may stand between them. PLAYER 100 is expected before PLAYER 3 because its
    // second record, 250, comes before 299.
    size_t at = 0;
    for (const char *line : expected) {
        size_t found = out.find(line, at);
        ASSERT_NE(std::string::npos, found) << line << "in:\n" << out;
        at = found;
    }
}

}   // namespace
