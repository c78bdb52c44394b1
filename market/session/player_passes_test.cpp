// The game's passes over a market.plr of several read blocks: the start-up lookup, the
// top-ten ranking and the session-end search by name must see every record at its own
// position, across block boundaries, and stop before a partial record at the end.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/patient_open.h"
#include "common/player_block.h"
#include "door/door_test_io.h"
#include "market/screens/session_state.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/session/session_test_support.h"

namespace {

const int MANY = 2 * PLAYER_BLOCK_RECORDS + 40;   // three blocks' worth

std::string nth_name(int i) {
    char name[NAME_SIZE];
    snprintf(name, sizeof name, "PLAYER %d", i);
    return name;
}

// MANY players named by their place, worth their place, and a partial record at the end.
void write_many_players() {
    std::vector<Player> players;
    for (int i = 0; i < MANY; i++)
        players.push_back(make_player(nth_name(i).c_str(), 100 + i));
    write_players(players);
    FILE *f = fopen("market.plr", "ab");
    ASSERT_NE(nullptr, f);
    Player tail = make_player("PLAYER 999999", 99999999);   // would top the list if whole
    unsigned char image[PLAYER_FILE_SIZE];
    player_encode(&tail, image);
    fwrite(image, 1, PLAYER_FILE_SIZE - 1, f);
    fclose(f);
}

class PlayerPasses : public ::testing::Test {
protected:
    void SetUp() override {
        door_test_begin("\r");
        patient_open_tries = 2;
    }
    void TearDown() override {
        door_test_end();
        patient_open_tries = PATIENT_OPEN_TRIES;
    }
    SessionWorkDir dir_;
};

TEST_F(PlayerPasses, LookupFindsACallerInALaterBlockAtHisPosition) {
    write_many_players();
    for (int at : {0, PLAYER_BLOCK_RECORDS - 1, PLAYER_BLOCK_RECORDS, MANY - 1}) {
        reset_session_state(nth_name(at).c_str());
        ASSERT_EQ(LOOKUP_FOUND, find_or_create_player()) << at;
        EXPECT_EQ(at * PLAYER_FILE_SIZE, player_position) << at;
        EXPECT_EQ(nth_name(at), player.name) << at;
        EXPECT_EQ(100 + at, player.net_worth) << at;
    }
}

TEST_F(PlayerPasses, AnUnknownCallerIsPlacedOverThePartialRecord) {
    write_many_players();
    reset_session_state("PLAYER 999999");   // the name of the partial record
    EXPECT_EQ(LOOKUP_NEW, find_or_create_player());
    EXPECT_EQ(MANY * PLAYER_FILE_SIZE, player_position);
}

// A market.plr that opens but cannot be read must not turn a known caller into a new player
// whose fresh record could later replace his stored one.
TEST_F(PlayerPasses, AnUnreadablePlayerFileLoadsNoRecord) {
    reset_session_state("PLAYER 1");
    ASSERT_EQ(0, mkdir("market.plr", 0700));
    player_position = 77;
    EXPECT_EQ(LOOKUP_NO_FILE, find_or_create_player());
    EXPECT_EQ(0, player_loaded);
    EXPECT_EQ(77, player_position);
}

TEST_F(PlayerPasses, TopTenRanksEveryBlockAndIgnoresThePartialRecord) {
    reset_session_state("A");
    write_many_players();
    ASSERT_EQ(0, write_top_ten_bulletin());
    std::string text = read_whole_file("market.bul");
    std::string expected;
    for (int i = MANY - 1; i >= MANY - 10; i--) {
        char line[80];
        snprintf(line, sizeof line, "       %s        %8ld\n", nth_name(i).c_str(), (long)(100 + i));
        expected += line;
    }
    size_t rule = text.find("-----\n");
    ASSERT_NE(std::string::npos, rule);
    EXPECT_EQ(expected, text.substr(rule + 6));
}

// Records that cannot all be read are no ranking: the bulletin made from them would leave out
// whoever comes after the failed read.
TEST_F(PlayerPasses, TopTenOfAFileThatCannotBeReadToItsEndFails) {
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_NONBLOCK));
    unsigned char image[PLAYER_FILE_SIZE];
    for (int i = 0; i < 2; i++) {
        Player p = make_player(nth_name(i).c_str(), 100 + i);
        player_encode(&p, image);
        ASSERT_EQ(PLAYER_FILE_SIZE, write(ends[1], image, PLAYER_FILE_SIZE));
    }
    TopTen table;
    top_ten_clear(&table);
    EXPECT_EQ(-1, top_ten_rank(ends[0], &table));   // the next read would wait: it fails
    close(ends[0]);
    close(ends[1]);

    write_many_players();
    int fd = open("market.plr", O_RDONLY);
    ASSERT_LE(0, fd);
    top_ten_clear(&table);
    EXPECT_EQ(0, top_ten_rank(fd, &table));
    EXPECT_EQ(100 + MANY - 1, table.net_worth[0]);
    close(fd);
}

TEST_F(PlayerPasses, SessionEndWritesTheRecordFoundInALaterBlockInPlace) {
    write_many_players();
    const int at = PLAYER_BLOCK_RECORDS + 7;
    reset_session_state(nth_name(at).c_str());
    player = make_player(nth_name(at).c_str(), 100 + at);
    player_position = 0;   // as if the file had moved since start-up
    player_loaded = 1;
    player.cash = 424242;
    ASSERT_EQ(SHARED_SAVED, shared_data_save());
    EXPECT_EQ(at * PLAYER_FILE_SIZE, player_position);
    std::vector<Player> stored = read_players();
    ASSERT_EQ((size_t)MANY, stored.size());
    for (int i = 0; i < MANY; i++) {
        EXPECT_EQ(nth_name(i), stored[i].name) << i;
        EXPECT_EQ(i == at ? 424242 : 2000, stored[i].cash) << i;
    }
    EXPECT_EQ((size_t)MANY * PLAYER_FILE_SIZE + PLAYER_FILE_SIZE - 1,
              read_whole_file("market.plr").size());
}

}  // namespace
