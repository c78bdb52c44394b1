/*
 * Checks the search for a drop file, the choice of its format and the parsing of its text. Sample
 * texts for three different callers, one per format, are shared by the tests. Some tests hand a
 * text straight to drop_file_parse, while others write it into the fixture's directory and go
 * through drop_file_find or drop_file_read. Within a search test the files pile up, so the order
 * of the writes is part of what is tested.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/test_temp_dir.h"
#include "door/drop_dir_test_support.h"

namespace {

class DropFile : public DropDirFixture {
protected:
    // A failed search gives an empty path, while *format still receives DROP_NOT_FOUND for the
    // test to check.
    std::string find(int node, int *format) {
        char found[512];
        *format = drop_file_find(dir.c_str(), node, found, sizeof found);
        return *format == DROP_NOT_FOUND ? "" : std::string(found);
    }
};

// The last item gets a line end too, so the number of items is the number of lines; a test that
// needs an open last line cuts the end off itself.
std::string lines(std::initializer_list<const char *> items, const char *end = "\r\n") {
    std::string text;
    for (const char *line : items)
        text += std::string(line) + end;
    return text;
}

const std::string DOOR32 = lines({"2", "5", "38400", "Harbour BBS 3.1", "17", "Ada Lovelace",
                                  "ada", "110", "45", "1", "3"});

std::string door_sys() {
    std::string text;
    const char *first[] = {"COM0:", "38400", "8", "4", "Y", "Y", "Y", "Y", "Y",
                           "Grace Hopper", "Arlington", "555", "555", "x", "90", "12",
                           "01/01/25", "3000", "50", "GR", "24"};
    for (const char *line : first)
        text += std::string(line) + "\r\n";
    for (int i = 22; i <= 52; i++)
        text += "0\r\n";
    return text;
}

const std::string DORINFO = lines({"HARBOUR BBS", "SYSOP", "NAME", "COM0", "2400 BAUD,N,8,1", "0",
                                   "ALAN", "TURING", "MANCHESTER", "1", "75", "30"},
                                  "\n");

TEST_F(DropFile, ReadsTheThreeFormats) {
    // Node 0 for DORINFO and the empty board name for DOOR.SYS are expected because those formats
    // have no line for them.
    const struct {
        const char *name;
        std::string text;
        int format;
        const char *user;
        int level, minutes, node;
        const char *bbs;
    } cases[] = {
        {"DOOR32.SYS", DOOR32, DROP_DOOR32, "Ada Lovelace", 110, 45, 3, "Harbour BBS 3.1"},
        {"DOOR.SYS", door_sys(), DROP_DOORSYS, "Grace Hopper", 90, 50, 4, ""},
        {"DORINFO1.DEF", DORINFO, DROP_DORINFO, "ALAN TURING", 75, 30, 0, "HARBOUR BBS"},
    };
    for (const auto &c : cases) {
        std::string path = write(c.name, c.text);
        DropFileInfo info;
        ASSERT_EQ(DROP_OK, drop_file_read(path.c_str(), drop_file_format_of(c.name), &info))
            << c.name;
        EXPECT_EQ(c.format, info.format) << c.name;
        EXPECT_STREQ(c.user, info.user_name) << c.name;
        EXPECT_EQ(c.level, info.access_level) << c.name;
        EXPECT_EQ(c.minutes, info.time_left) << c.name;
        EXPECT_EQ(c.node, info.node) << c.name;
        EXPECT_STREQ(c.bbs, info.bbs_name) << c.name;
        unlink(path.c_str());
    }
}

// The caller's alias or handle: DOOR32.SYS line 7, DOOR.SYS line 36 (only the 52-line form
// has it); DORINFO has none.
TEST_F(DropFile, TheAliasComesFromDoor32Line7AndDoorSysLine36) {
    std::string door_sys_52 = door_sys();
    size_t at = 0;
    for (int line = 1; line < 36; line++)
        at = door_sys_52.find("\r\n", at) + 2;
    door_sys_52.replace(at, door_sys_52.find("\r\n", at) - at, " Amazing\x07 Grace ");
    std::string door_sys_short = door_sys().substr(0, door_sys().find("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    const struct {
        int format;
        std::string text;
        const char *alias;
    } cases[] = {
        {DROP_DOOR32, DOOR32, "ada"},
        {DROP_DOORSYS, door_sys_52, "Amazing Grace"},
        {DROP_DOORSYS, door_sys_short, ""},
        {DROP_DORINFO, DORINFO, ""},
    };
    for (const auto &c : cases) {
        DropFileInfo info;
        ASSERT_EQ(DROP_OK, drop_file_parse(c.format, c.text.data(), c.text.size(), &info));
        EXPECT_STREQ(c.alias, info.alias) << c.text;
    }
}

TEST_F(DropFile, Door32GivesTheConnection) {
    DropFileInfo info;
    ASSERT_EQ(DROP_OK, drop_file_parse(DROP_DOOR32, DOOR32.data(), DOOR32.size(), &info));
    EXPECT_EQ(2, info.comm_type);
    EXPECT_EQ(5, info.handle);
    // 4294967295 does not fit in 32 signed bits; a plain cast would turn it into -1, the value
    // that means no handle.
    std::string bad = lines({"2", "4294967295", "0", "B", "1", "Ada", "", "10", "20", "1", "1"});
    ASSERT_EQ(DROP_OK, drop_file_parse(DROP_DOOR32, bad.data(), bad.size(), &info));
    EXPECT_EQ(INT32_MAX, info.handle);   // clamped: not a descriptor anyone has
}

TEST_F(DropFile, LineEndsDoNotChangeTheValues) {
    std::string crlf = lines({"0", "-1", "0", "BBS", "1", "Name Here  ", "", "20", "60", "1",
                              "2"});
    std::string lf = lines({"0", "-1", "0", "BBS", "1", "Name Here", "", "20", "60", "1", "2"},
                           "\n");
    std::string no_last_end = lf.substr(0, lf.size() - 1);
    for (const std::string &text : {crlf, lf, no_last_end}) {
        DropFileInfo info;
        ASSERT_EQ(DROP_OK, drop_file_parse(DROP_DOOR32, text.data(), text.size(), &info));
        EXPECT_STREQ("Name Here", info.user_name);
        EXPECT_EQ(20, info.access_level);
        EXPECT_EQ(60, info.time_left);
        EXPECT_EQ(2, info.node);
    }
}

// Only the control bytes themselves go: an ESC is removed but the printable "[2J" after it stays.
// The 36-letter name is cut after 26 capitals and 5 small letters, which makes 31.
TEST_F(DropFile, NamesLoseControlBytesAndAreCutTo31) {
    const struct {
        std::string raw;
        const char *clean;
    } cases[] = {
        {"Eve\x1b[2J Mallory", "Eve[2J Mallory"},
        {"Bob\x07\x7f Smith\t", "Bob Smith"},
        {"  Padded Name   ", "Padded Name"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},
        {"Thirty Chars Long Name Here 1 2 3", "Thirty Chars Long Name Here 1 2"},
        {"\x01\x02", ""},
    };
    for (const auto &c : cases) {
        char out[DOOR_NAME_SIZE];
        drop_file_clean_name(c.raw.data(), c.raw.size(), out, sizeof out, DROP_NAME_MAX);
        EXPECT_STREQ(c.clean, out) << c.raw;
        EXPECT_LE(strlen(out), 31u);
    }
}

TEST_F(DropFile, AliasStandsInForAnEmptyDoor32Name) {
    std::string text = lines({"2", "7", "0", "B", "1", "", "alias", "10", "20", "1", "1"});
    DropFileInfo info;
    ASSERT_EQ(DROP_OK, drop_file_parse(DROP_DOOR32, text.data(), text.size(), &info));
    EXPECT_STREQ("alias", info.user_name);
}

TEST_F(DropFile, ANameMadeOfControlBytesIsNoName) {
    std::string text = lines({"2", "7", "0", "B", "1", "\x1b\x07", "", "10", "20", "1", "1"});
    DropFileInfo info;
    EXPECT_EQ(DROP_NO_NAME, drop_file_parse(DROP_DOOR32, text.data(), text.size(), &info));
    EXPECT_EQ(DROP_NO_NAME, drop_file_parse(DROP_DOOR32, "2\r\n", 3, &info));
}

// Values must saturate, not wrap: 99999999 cut to 16 bits would be -7937. The 21 nines overflow
// even a 64-bit integer, and text without a number counts as the minimum of 1.
TEST_F(DropFile, MinutesAreClampedToTheSixteenBitRange) {
    const struct {
        const char *minutes;
        int expected;
    } cases[] = {{"0", 1}, {"-5", 1}, {"32767", 32767}, {"99999999", 32767},
                 {"999999999999999999999", 32767}, {"", 1}, {"abc", 1}, {" 12 ", 12}};
    for (const auto &c : cases) {
        std::string text = lines({"0", "-1", "0", "B", "1", "N", "", "70000", c.minutes});
        DropFileInfo info;
        ASSERT_EQ(DROP_OK, drop_file_parse(DROP_DOOR32, text.data(), text.size(), &info));
        EXPECT_EQ(c.expected, info.time_left) << c.minutes;
        EXPECT_EQ(65535, info.access_level);
    }
}

// Each write adds a file that ranks above those already there, so the result must change every
// time. Node 3 falls back to dorinfo1.def until its own file exists. The path found keeps the case
// the file has on disk.
TEST_F(DropFile, SearchPrefersDoor32ThenDoorSysThenTheNodesDorinfo) {
    write("dorinfo1.def", DORINFO);
    int format = 0;
    EXPECT_EQ(dir + "/dorinfo1.def", find(3, &format));
    EXPECT_EQ(DROP_DORINFO, format);
    write("DORINFO3.DEF", DORINFO);
    EXPECT_EQ(dir + "/DORINFO3.DEF", find(3, &format));
    write("Door.Sys", door_sys());
    EXPECT_EQ(dir + "/Door.Sys", find(3, &format));
    EXPECT_EQ(DROP_DOORSYS, format);
    write("door32.sys", DOOR32);
    EXPECT_EQ(dir + "/door32.sys", find(3, &format));
    EXPECT_EQ(DROP_DOOR32, format);
}

// Node 10 is A and 11 is B, so 12 looks for C. Node 2 has no file of its own here and falls back
// to DORINFO1.DEF.
TEST_F(DropFile, NodesFromTenUseLetters) {
    write("DORINFO1.DEF", DORINFO);
    write("dorinfoc.def", DORINFO);
    int format = 0;
    EXPECT_EQ(dir + "/dorinfoc.def", find(12, &format));
    EXPECT_EQ(dir + "/DORINFO1.DEF", find(2, &format));
}

// DOOR32.SYS normally wins, but at 3600 seconds older than DOOR.SYS it is beyond
// DROP_FRESH_SECONDS. Rewritten with an age of 5 seconds it is within the 10 allowed, and the
// usual order applies again.
TEST_F(DropFile, StaleFilesOfAnEarlierSessionAreSkipped) {
    write("DOOR32.SYS", DOOR32, 3600);      // left over from an hour ago
    write("DOOR.SYS", door_sys());
    int format = 0;
    EXPECT_EQ(dir + "/DOOR.SYS", find(1, &format));
    write("DOOR32.SYS", DOOR32, 5);         // written with it: preferred again
    EXPECT_EQ(dir + "/DOOR32.SYS", find(1, &format));
}

// All three forms must give the same path, so a trailing slash is not doubled.
TEST_F(DropFile, PathMayNameTheFileOrTheDirectoryWithOrWithoutSlash) {
    std::string path = write("DOOR32.SYS", DOOR32);
    char found[512];
    EXPECT_EQ(DROP_DOOR32, drop_file_find(path.c_str(), 1, found, sizeof found));
    EXPECT_EQ(path, std::string(found));
    EXPECT_EQ(DROP_DOOR32, drop_file_find((dir + "/").c_str(), 1, found, sizeof found));
    EXPECT_EQ(path, std::string(found));
    EXPECT_EQ(DROP_DOOR32, drop_file_find(dir.c_str(), 1, found, sizeof found));
    EXPECT_EQ(path, std::string(found));
}

// For a named file DROP_NONE is a successful find, not a failure. node3.drop is then taken as
// DOOR.SYS for its leading "COM", and caller.txt as DOOR32.SYS for its 11 lines.
TEST_F(DropFile, AFileNamedOtherwiseIsReadByItsContent) {
    std::string a = write("node3.drop", door_sys());
    std::string b = write("caller.txt", DOOR32);
    DropFileInfo info;
    char found[512];
    ASSERT_EQ(DROP_NONE, drop_file_find(a.c_str(), 1, found, sizeof found));
    ASSERT_EQ(DROP_OK, drop_file_read(found, DROP_NONE, &info));
    EXPECT_STREQ("Grace Hopper", info.user_name);
    ASSERT_EQ(DROP_OK, drop_file_read(b.c_str(), DROP_NONE, &info));
    EXPECT_STREQ("Ada Lovelace", info.user_name);
}

TEST_F(DropFile, MissingFilesAreNotFound) {
    char found[512];
    EXPECT_EQ(DROP_NOT_FOUND, drop_file_find(dir.c_str(), 1, found, sizeof found));
    EXPECT_EQ(DROP_NOT_FOUND, drop_file_find((dir + "/nope").c_str(), 1, found, sizeof found));
    // Near misses: a wrong digit, and a DORINFO name without the node character.
    write("DOOR33.SYS", DOOR32);
    write("dorinfo.def", DORINFO);
    EXPECT_EQ(DROP_NOT_FOUND, drop_file_find(dir.c_str(), 1, found, sizeof found));
    DropFileInfo info;
    EXPECT_EQ(DROP_NOT_FOUND, drop_file_read((dir + "/nope").c_str(), DROP_DOOR32, &info));
}

// The directory has the name that is searched for first, so the search must pass over it and go on
// to DORINFO1.DEF.
TEST_F(DropFile, ADirectoryNamedLikeADropFileIsNotOne) {
    ASSERT_EQ(0, mkdir((dir + "/DOOR32.SYS").c_str(), 0700));
    write("DORINFO1.DEF", DORINFO);
    int format = 0;
    EXPECT_EQ(dir + "/DORINFO1.DEF", find(1, &format));
}

TEST_F(DropFile, ANamedPathThatIsNoPlainFileIsNotOne) {
    std::string fifo = dir + "/DOOR32.SYS";   // reading it would wait for a writer
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    char found[512];
    EXPECT_EQ(DROP_NOT_FOUND, drop_file_find(fifo.c_str(), 1, found, sizeof found));
    // A device that never reaches an end of file, so reading it whole would not finish.
    EXPECT_EQ(DROP_NOT_FOUND, drop_file_find("/dev/zero", 1, found, sizeof found));
}

TEST_F(DropFile, AFileThatCannotBeReadIsReportedSo) {
    // The search would pass over this directory, so drop_file_read is called on it directly to
    // reach the read error.
    ASSERT_EQ(0, mkdir((dir + "/DOOR32.SYS").c_str(), 0700));   // opens, but reads fail
    DropFileInfo info;
    EXPECT_EQ(DROP_UNREADABLE, drop_file_read((dir + "/DOOR32.SYS").c_str(), DROP_DOOR32, &info));
}

}  // namespace
