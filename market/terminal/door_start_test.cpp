/*
 * Runs door_start against a real door32.sys in a temporary directory and checks what it leaves in
 * od_control. The fixture writes the file and resets the settings before the test body, which then
 * varies the node, path and handle text. Starts that must fail call exit, so they run as death
 * tests in a child process.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/dates.h"
#include "common/test_temp_dir.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/terminal/terminal.h"

namespace {

class DoorStart : public ::testing::Test {
protected:
    // Held without a trailing slash, so the tests can see whether door_start adds one.
    std::string dir;

    void SetUp() override {
        std::string pattern = make_test_dir("door_start_test.");
        ASSERT_FALSE(pattern.empty());
        dir = pattern;
        FILE *f = fopen((dir + "/door32.sys").c_str(), "w");
        ASSERT_NE(nullptr, f);
        // The node line says 9 while the first test passes 3, which shows that the argument wins.
        // The escape byte in the name checks that control bytes are stripped.
        fputs("2\n-1\n38400\nHarbour BBS\n1\nAda\x1b[5m Lovelace\nada\n110\n45\n1\n9\n", f);
        fclose(f);
        door_test_begin("");
        // These values differ from what door_start sets, so a check cannot pass on a leftover.
        od_control.use_socket = 0;   // as before a real door start
        od_control.carrier_check_off = 1;
        od_control.mode = 0;
        od_control.node = 0;
    }
    void TearDown() override {
        door_test_end();
        ASSERT_EQ(0, system(("rm -rf '" + dir + "'").c_str()));
    }
};

TEST_F(DoorStart, FillsTheSettingsAndOpensTheSessionFromTheDropFile) {
    EXPECT_EQ(0, door_start(3, dir.c_str(), nullptr));
    EXPECT_EQ(3, od_control.node);
    EXPECT_EQ(2, od_control.mode);
    EXPECT_EQ(0, od_control.carrier_check_off);
    EXPECT_EQ(dir + "/", std::string(od_control.drop_file_path));
    EXPECT_NE(0, od_control.remote);
    EXPECT_STREQ("Ada[5m Lovelace", od_control.user_name);   // no control bytes
    EXPECT_EQ(110, od_control.access_level);
    EXPECT_EQ(45, od_control.time_left);
    EXPECT_EQ(-1, od_control.handle);
    EXPECT_EQ(0, od_control.use_socket);
}

// The slash is added only to a directory that lacks one; a path to the file itself fails isdir and
// stays as given.
TEST_F(DoorStart, APathEndingInASlashOrNamingTheFileIsKept) {
    door_start(1, (dir + "/").c_str(), "");
    EXPECT_EQ(dir + "/", std::string(od_control.drop_file_path));
    door_test_begin("");
    door_start(1, (dir + "/door32.sys").c_str(), "");
    EXPECT_EQ(dir + "/door32.sys", std::string(od_control.drop_file_path));
    EXPECT_STREQ("Ada[5m Lovelace", od_control.user_name);
}

TEST_F(DoorStart, HandleIsAStreamSocketOrNoHandle) {
    int stream[2], datagram[2], pipe_fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, stream));
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM, 0, datagram));
    ASSERT_EQ(0, pipe(pipe_fds));
    const struct {
        std::string text;
        int handle;
        int socket;
    } cases[] = {
        {std::to_string(stream[1]), stream[1], 1},
        {" " + std::to_string(stream[1]) + "\r\n", stream[1], 1},
        {std::to_string(datagram[1]), datagram[1], 0},   // stored, but not a stream
        {std::to_string(pipe_fds[1]), pipe_fds[1], 0},
        {"4294967295", -1, 0},                          // an invalid handle printed unsigned
        {"18446744073709551615", -1, 0},
        {"99999999999999999999999", -1, 0},
        {"-1", -1, 0},
        {"abc", -1, 0},
        {"7x", -1, 0},
        {"900", 900, 0},                                // not open: not a socket
    };
    for (const auto &c : cases) {
        door_test_begin("");
        // door_start only ever sets this to 1, so without the reset the stream rows would carry
        // over into the datagram row.
        od_control.use_socket = 0;
        door_start(2, dir.c_str(), c.text.c_str());
        EXPECT_EQ(c.handle, od_control.handle) << c.text;
        EXPECT_EQ(c.socket, od_control.use_socket) << c.text;
    }
    for (int fd : {stream[0], stream[1], datagram[0], datagram[1], pipe_fds[0], pipe_fds[1]})
        close(fd);
}

// The 300 extra characters fail the length check, which reserves two bytes for an added slash and
// the NUL.
TEST_F(DoorStart, AnOverlongDirectoryIsRefusedNotCut) {
    std::string longer = dir + "/" + std::string(300, 'd');
    EXPECT_EXIT(door_start(1, longer.c_str(), ""), ::testing::ExitedWithCode(1),
                "drop-file path too long");
}

// The directory exists and its path fits, so the exit comes from od_init.
TEST_F(DoorStart, WithoutADropFileTheStartFails) {
    std::string empty = dir + "/empty";
    ASSERT_EQ(0, system(("mkdir '" + empty + "'").c_str()));
    EXPECT_EXIT(door_start(1, empty.c_str(), ""), ::testing::ExitedWithCode(1), "no drop file");
}

}  // namespace
