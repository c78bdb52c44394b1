/*
 * Checks the parser on text built in memory, then the finding and reading of real files in the
 * fixture's folder. Two builders make a sound file of each kind, and a case changes or adds just
 * the part it is about. One loop runs the whole parse table. The file tests write a drop file
 * first, because folder and age of the newer files are judged from it.
 */
#include "door/board_drop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_temp_dir.h"
#include "door/drop_dir_test_support.h"
#include "door/charset.h"

namespace {

using namespace std::string_literals;

// BBSDEV.DRP as a board writes it: 19 lines, CR LF, with the given lines replaced.
std::string bbsdev(std::vector<std::pair<int, std::string>> edits = {}, const char *end = "\r\n") {
    std::vector<std::string> lines = {"1.0",
                                      "socket",
                                      "5",
                                      "Ada Lovelace",
                                      "17",
                                      "132",
                                      "37",
                                      "Y",
                                      "N",
                                      "1.332",
                                      "2027-01-02T05:00:00Z",
                                      "UTF-8",
                                      "en-US",
                                      "Harbour BBS 3.1",
                                      "Harbour",
                                      "Sysop",
                                      "90",
                                      "1",
                                      "N"};
    // An edit counts lines from 1, as the format does: {6, "0"} replaces the "132" at index 5. The
    // number must lie in 1..19, since it indexes the vector directly.
    for (const auto &e : edits)
        lines[(size_t)e.first - 1] = e.second;
    std::string text;
    for (const std::string &line : lines)
        text += line + end;
    return text;
}

// terminal goes in as it stands, directly under [terminal], so it must bring its own CR LF after
// each key. An empty charset keeps the COMM_CHARSET key but gives it no value.
std::string doordrop(const std::string &terminal, const std::string &charset = "CP437") {
    return "; written by the board\r\n[system]\r\nSYS_NAME=Harbour\r\nSYS_NODE_NUM=1\r\n"
           "[comm]\r\nCOMM_TYPE=stdio\r\nCOMM_CHARSET=" +
           charset +
           "\r\n[user]\r\n"
           "USER_ALIAS=Ada\r\n[terminal]\r\n" +
           terminal + "TERM_TYPE=ansi\r\n";
}

struct ParseCase {
    int kind;
    std::string text;
    int rc, columns, rows, charset;
    const char *what;
};

TEST(BoardDrop, ParsesSoundFilesAndRefusesDamagedOrHostileOnesWhole) {
    const int B = BOARD_DROP_BBSDEV, D = BOARD_DROP_DOORDROP;
    const int OK = BOARD_DROP_OK, BAD = BOARD_DROP_DAMAGED;
    const int U8 = DOOR_CHARSET_UTF8, CP = DOOR_CHARSET_CP437;
    const ParseCase cases[] = {
        {B, bbsdev(), OK, 132, 37, U8, "BBSDEV.DRP as written"},
        {B, bbsdev({}, "\n"), OK, 132, 37, U8, "LF line ends"},
        {B, bbsdev({{12, "ibm437"}}), OK, 132, 37, CP, "IBM437, case ignored"},
        {B, bbsdev({{6, ""}, {7, ""}, {12, ""}}), OK, 0, 0, -1, "no size, no character set"},
        {B, bbsdev({{1, "2.0"}}), BAD, 0, 0, -1, "another format"},
        {B, bbsdev().substr(0, 60), BAD, 0, 0, -1, "cut short"},
        {B, bbsdev({{6, "0"}}), BAD, 0, 0, -1, "zero columns"},
        {B, bbsdev({{7, "99999999999999999999"}}), BAD, 0, 0, -1, "a huge number"},
        {B, bbsdev({{6, "-80"}}), BAD, 0, 0, -1, "a sign"},
        {B, bbsdev({{6, "80x"}}), BAD, 0, 0, -1, "not a number"},
        {B, bbsdev({{12, "KOI8-R"}}), BAD, 0, 0, -1, "a character set the door cannot use"},
        {B, bbsdev({{12, "/etc/passwd"}}), BAD, 0, 0, -1, "a path for a character set"},
        {B, bbsdev({{4, std::string(300, 'A')}}), BAD, 0, 0, -1, "a line too long"},
        {B, bbsdev({{4, "Ada\x1b[2J"}}), BAD, 0, 0, -1, "an escape in a name"},
        {B,
         bbsdev() +
             "\x7f"
             "ELF\x02\x01\x01"s +
             std::string(3, '\0'),
         BAD, 0, 0, -1, "binary junk"},
        {D, doordrop("TERM_COLS=100\r\nTERM_ROWS=30\r\n", "UTF-8"), OK, 100, 30, U8,
         "DOORDROP.INI as written"},
        {D, doordrop("TERM_COLS=100\r\nTERM_ROWS=30\r\nTERM_COLS=5\r\n"), OK, 100, 30, CP,
         "the first of a key counts"},
        {D, doordrop(""), OK, 0, 0, CP, "no size keys"},
        {D,
         doordrop("TERM_COLS=60\r\nTERM_ROWS=20\r\n") + "\x1a"
                                                        "junk\x01\x02"s,
         OK, 60, 20, CP, "Ctrl-Z ends the file"},
        {D, doordrop("TERM_COLS=1001\r\nTERM_ROWS=30\r\n"), BAD, 0, 0, -1, "columns out of range"},
        {D, doordrop("TERM_COLS= 80\r\nTERM_ROWS=24\r\n"), BAD, 0, 0, -1, "a blank in a number"},
        {D, doordrop("TERM_COLS=80\r\n", "PETSCII"), BAD, 0, 0, -1, "PETSCII"},
        {D, doordrop("TERM_COLS=80\r\nX_NOTE=" + std::string(250, 'x') + "\r\n"), BAD, 0, 0, -1,
         "a line too long"},
        {D, doordrop("TERM_COLS=80\r\n") + std::string(5, '\0'), BAD, 0, 0, -1, "NUL bytes"},
    };
    for (const auto &c : cases) {
        // No case expects -7, so a field the parser leaves unwritten fails the comparison, on
        // damaged files too.
        BoardDropInfo info = {-7, -7, -7};
        char why[128];
        // The length goes along with the text because some cases hold NUL bytes, which would end a
        // C string early.
        EXPECT_EQ(c.rc,
                  board_drop_parse(c.kind, c.text.data(), c.text.size(), &info, why, sizeof why))
            << c.what;
        EXPECT_EQ(c.columns, info.columns) << c.what;
        EXPECT_EQ(c.rows, info.rows) << c.what;
        EXPECT_EQ(c.charset, info.charset) << c.what;
        // why must hold text exactly when the parse fails. It starts uninitialised, so a
        // successful parse has to make it empty itself.
        EXPECT_EQ(c.rc != OK, why[0] != '\0') << c.what << ": " << why;
    }
}

class BoardDropFiles : public DropDirFixture {
protected:
    // Copies the two names into strings, so the tests compare text and not pointers. info is
    // handed over without values: board_drops_beside has to set its fields even when it uses no
    // file.
    BoardDropInfo beside(const std::string &drop, std::string *size_from,
                         std::string *charset_from) {
        BoardDropInfo info;
        const char *s = "", *c = "";
        board_drops_beside(drop.c_str(), &info, &s, &c);
        *size_from = s;
        *charset_from = c;
        return info;
    }
};

// Three rounds in one folder: the BBSDEV.DRP of the first stays there and is what the later two
// fall back to.
TEST_F(BoardDropFiles, AreFoundBesideTheDropFileInAnyCaseAndFreshOnly) {
    std::string drop = write("door32.sys", "2\r\n5\r\n");
    write("bbsdev.drp", bbsdev());
    std::string size_from, charset_from;
    BoardDropInfo info = beside(drop, &size_from, &charset_from);
    EXPECT_EQ(132, info.columns);
    EXPECT_EQ(37, info.rows);
    EXPECT_EQ(DOOR_CHARSET_UTF8, info.charset);
    EXPECT_EQ("BBSDEV.DRP", size_from);

    // DOORDROP.INI first; BBSDEV.DRP still gives what it leaves out.
    write("DoorDrop.Ini", doordrop("TERM_COLS=100\r\nTERM_ROWS=30\r\n", ""));
    info = beside(drop, &size_from, &charset_from);
    EXPECT_EQ(100, info.columns);
    EXPECT_EQ("DOORDROP.INI", size_from);
    EXPECT_EQ(DOOR_CHARSET_UTF8, info.charset);
    EXPECT_EQ("BBSDEV.DRP", charset_from);

    // Left from an earlier session: a minute older than the drop file.
    write("DoorDrop.Ini", doordrop("TERM_COLS=100\r\nTERM_ROWS=30\r\n"), 60);
    // This round holds only while DROP_FRESH_SECONDS is below 60; at 60 or more the DOORDROP.INI
    // would still count and give 100 columns.
    info = beside(drop, &size_from, &charset_from);
    EXPECT_EQ(132, info.columns);
    EXPECT_EQ("BBSDEV.DRP", size_from);
}

TEST_F(BoardDropFiles, ATooLargeFileOrOneThatIsNoPlainFileIsIgnored) {
    std::string drop = write("DOOR32.SYS", "2\r\n5\r\n");
    // The start alone would parse, so a reader that stopped at the limit and used what it had
    // would show up as 132 columns below.
    write("BBSDEV.DRP", bbsdev() + std::string(BOARD_DROP_FILE_MAX, '\n'));
    // Opening a FIFO for reading normally waits for a writer, and none comes here. Without the
    // FIFO the later checks would prove nothing, hence ASSERT.
    ASSERT_EQ(0, mkfifo((dir + "/DOORDROP.INI").c_str(), 0600));
    std::string size_from, charset_from;
    BoardDropInfo info = beside(drop, &size_from, &charset_from);   // a FIFO would hang here
    EXPECT_EQ(0, info.columns);
    EXPECT_EQ(-1, info.charset);
    BoardDropInfo read;
    char why[128];
    // Asked for directly, the file gives a result and a reason. The 8192 in the expected text is
    // BOARD_DROP_FILE_MAX and has to change with it.
    EXPECT_EQ(BOARD_DROP_DAMAGED, board_drop_read((dir + "/BBSDEV.DRP").c_str(), BOARD_DROP_BBSDEV,
                                                  &read, why, sizeof why));
    EXPECT_STREQ("larger than 8192 bytes", why);
    // board_drop_find takes plain files only, so this direct call is what tests the reader's own
    // refusal of a FIFO.
    EXPECT_EQ(BOARD_DROP_DAMAGED, board_drop_read((dir + "/DOORDROP.INI").c_str(),
                                                  BOARD_DROP_DOORDROP, &read, why, sizeof why));
}

}   // namespace
