// The company history in the text editor, on the caller's screen: drawing, keys from the
// terminal, the save and abort questions, and what reaches the company record.
#include "door/opendoor.h"
#include "market/editor/editor_test_support.h"
#include "market/editor/text_edit.h"

namespace {

using HistoryEdit = EditorTest;

// The tests share one course: set_history fills the record, begin queues the keys,
// company_history_edit runs until a question is answered with y, and then the record and the
// captured output are checked. Keys must therefore end in a confirmed save or abort, unless the
// test is about the hang-up.
constexpr int IGM = 0;
// Each is a single control character: Ctrl-Z, Ctrl-Q and Ctrl-F.
const std::string SAVE = "\x1a", ABORT = "\x11", MODE = "\x06";

void set_history(int company, const std::vector<std::string> &lines) {
    Company &c = market.companies[company];
    // Clearing first, and copying at most HISTORY_WIDTH - 1 bytes, keeps each line terminated.
    // Lines not given become empty.
    std::memset(c.history, 0, sizeof c.history);
    for (size_t i = 0; i < lines.size() && i < HISTORY_LINES; i++)
        std::memcpy(c.history[i], lines[i].data(), std::min(lines[i].size(), (size_t)HISTORY_WIDTH - 1));
}

// Reads up to the terminator, so it suits only lines that have one.
std::string history(int company, int line) {
    return std::string(market.companies[company].history[line]);
}

TEST_F(HistoryEdit, TheEditorShowsTheCompanyAndItsLines) {
    // The third line carries a percent sign and trailing blanks: the text must not be taken as a
    // print format, and the blanks must not show.
    set_history(IGM, {"First line", "", "100% of the shares   ", "", "", "last"});
    begin(ABORT + "y\r");
    company_history_edit(IGM);
    std::string out = door_test_output();
    const kit::Screen &s = screen();
    EXPECT_NE(std::string::npos, out.find("COMPANY PROFILE EDIT"));
    EXPECT_NE(std::string::npos, out.find(ESC "[1;37;40m"));
    EXPECT_NE(std::string::npos, out.find("  International Gumball Machines"));
    // what the editor drew before the company profile menu came back; then the cursor goes
    // to the start of the text
    EXPECT_NE(std::string::npos, out.find("REPLACE MODE" ESC "[17;3H"));
    // The returning menu draws over these rows, so a second screen is fed only the output up to
    // the end of the mode text, which is 12 characters long.
    kit::Screen before;
    before.feed(out.substr(0, out.find("REPLACE MODE") + 12));
    EXPECT_EQ("  International Gumball Machines", before.row(15));
    // Rows count from 0 here and from 1 in the escape sequence: row 16, column 2 is the "[17;3H"
    // looked for above.
    EXPECT_EQ("  First line", before.row(16));
    EXPECT_EQ("", before.row(17));
    EXPECT_EQ("  100% of the shares", before.row(18));
    EXPECT_EQ("  last", before.row(21));
    EXPECT_EQ("  REPLACE MODE", before.row(23));
    // Column 2 is the first letter of the name, after the two leading blanks.
    EXPECT_TRUE(before.cell(2, 15).bold);
    // afterwards the company profile menu is there again
    EXPECT_NE(std::string::npos, s.row(14).find("COMPANY PROFILE MENU"));
    EXPECT_EQ("[ ] Company Name", s.text_at(30, 15, 16));
    EXPECT_EQ("  Select edit function...", s.row(23));
}

TEST_F(HistoryEdit, ASaveStoresTheLinesWithoutTrailingBlanks) {
    set_history(IGM, {"abcdef", "second line", "third", "", "", ""});
    // "XY" over "ab"; line 2 blanked; a word typed at column 76 of the last line, then blanks
    begin("XY" "\x0a\x0a" "\x02" "\x0f" "\x03" + std::string(10, '\t') + "Q" + SAVE + "y\r");
    company_history_edit(IGM);
    EXPECT_EQ("XYcdef", history(IGM, 0));
    // The cursor only passed through this line, so it must come back unchanged.
    EXPECT_EQ("second line", history(IGM, 1));
    EXPECT_EQ("", history(IGM, 2));
    EXPECT_EQ(std::string(76, ' ') + "Q", history(IGM, 5));
    // Checks every byte after the text, since a string comparison would miss remains of the old
    // line behind the terminator.
    for (int line = 0; line < HISTORY_LINES; line++) {
        const char *field = market.companies[IGM].history[line];
        size_t length = std::strlen(field);
        for (size_t i = length; i < HISTORY_WIDTH; i++)
            ASSERT_EQ('\0', field[i]) << "line " << line << " byte " << i;
    }
}

TEST_F(HistoryEdit, TrailingBlanksTypedAtTheEndAreNotStored) {
    set_history(IGM, {"word"});
    // From column 0 the \x02 key has to go to the end of the line. If the cursor stayed, the three
    // blanks would replace "wor" and leave "   d".
    begin("\x02" "   " + SAVE + "Y\r");
    company_history_edit(IGM);
    EXPECT_EQ("word", history(IGM, 0));
}

TEST_F(HistoryEdit, AnAbortKeepsTheHistory) {
    set_history(IGM, {"abcdef", "keep"});
    // Overwrites letters and also deletes a line, so that both kinds of edit are seen to be
    // dropped.
    begin("zzz" "\x19" + ABORT + "Y\r");
    company_history_edit(IGM);
    EXPECT_EQ("abcdef", history(IGM, 0));
    EXPECT_EQ("keep", history(IGM, 1));
}

TEST_F(HistoryEdit, OnlyYAnswersAQuestion) {
    // A second Z tells whether editing went on. After a refused answer it lands behind the first
    // one, giving "ZZc", which shows that both the text and the cursor position survived the
    // question.
    const struct { std::string keys; const char *line0; } cases[] = {
        {"Z" + SAVE + "y\r", "Zbc"},
        {"Z" + SAVE + "Y\r", "Zbc"},
        {"Z" + SAVE + "yes\r" + "Z" + SAVE + "y\r", "ZZc"},   // "yes" goes on editing
        {"Z" + SAVE + "\r" + "Z" + SAVE + "y\r", "ZZc"},
        {"Z" + SAVE + "n\r" + "Z" + SAVE + "y\r", "ZZc"},
        {"Z" + SAVE + " y\r" + "Z" + SAVE + "y\r", "ZZc"},
        {"Z" + ABORT + "yes\r" + "Z" + SAVE + "y\r", "ZZc"},
        {"Z" + ABORT + "y\r", "abc"},
    };
    for (const auto &c : cases) {
        set_history(IGM, {"abc"});
        begin(c.keys);
        company_history_edit(IGM);
        EXPECT_EQ(c.line0, history(IGM, 0)) << c.keys;
        // Closes this row's terminal before the next row begins its own.
        door_test_end();
    }
}

TEST_F(HistoryEdit, AnAnswerThatIsNotYShowsTheModeAgain) {
    set_history(IGM, {"abc"});
    // Switching to insert mode first makes the test sharper: REPLACE MODE is the starting text, so
    // only a redraw of the current mode can put INSERT MODE after the question.
    begin(MODE + SAVE + "no\r" + SAVE + "y\r");
    company_history_edit(IGM);
    std::string out = door_test_output();
    size_t question = out.find("Save edit (Y/[N]): ");
    ASSERT_NE(std::string::npos, question);
    EXPECT_NE(std::string::npos, out.find("INSERT MODE", question));
    kit::Screen at_question;
    // The question is 19 characters long; with the two blanks to its left that makes the 21
    // compared below.
    at_question.feed(out.substr(0, question + 19));
    // the question is written over the mode text without clearing the status line first
    EXPECT_EQ("  Save edit (Y/[N]): ", at_question.text_at(0, 23, 21));
}

TEST_F(HistoryEdit, LongerStoredLinesAreCutOnlyWhenSaved) {
    const std::string long_line = std::string(70, 'a') + "bcdefghij";   // 79 characters
    set_history(IGM, {long_line});
    begin(ABORT + "y\r");
    company_history_edit(IGM);
    // The editor showed only 77 columns, but an abort must not cut the stored 79.
    EXPECT_EQ(long_line, history(IGM, 0));
    door_test_end();

    begin(SAVE + "y\r");
    company_history_edit(IGM);
    // A save keeps the 70 letters a and "bcdefgh"; the final "ij" is lost.
    EXPECT_EQ(long_line.substr(0, 77), history(IGM, 0));
}

// A damaged record: a history line and the name fill their fields without a terminator.
TEST_F(HistoryEdit, UnterminatedTextsAreReadNoFurtherThanTheirFields) {
    Company &c = market.companies[IGM];
    // Fills the field to its last byte, so reading on to a terminator would run into the next
    // line.
    std::memset(c.history[0], 'h', HISTORY_WIDTH);
    std::memset(c.name, 'n', NAME_SIZE);
    begin(ABORT + "y\r");
    company_history_edit(IGM);
    std::string out = door_test_output();
    kit::Screen s;
    s.feed(out.substr(0, out.find("REPLACE MODE")));
    EXPECT_EQ("  " + std::string(31, 'n'), s.row(15));
    EXPECT_EQ("  " + std::string(77, 'h'), s.row(16));
    // The length is given explicitly because the aborted line still has no terminator.
    EXPECT_EQ(std::string(HISTORY_WIDTH, 'h'), std::string(c.history[0], HISTORY_WIDTH));
    door_test_end();

    begin(SAVE + "y\r");
    company_history_edit(IGM);
    // The save wrote a terminated line, so history() can read it now.
    EXPECT_EQ(std::string(77, 'h'), history(IGM, 0));
}

TEST_F(HistoryEdit, CursorAndFunctionKeysLeaveNoLettersInTheText) {
    set_history(IGM, {"abc"});
    // Arrow, insert and function key sequences in several forms. If one were only partly consumed,
    // its tail, such as A or ~, would be typed into the line. The X must replace the a, so the
    // cursor also has to end where it began.
    begin("\x1b[A" "\x1b[B" "\x1b[C" "\x1b[D" "\x1b[2~" "\x1b[11~" "\x1bOP" "\x1b[1;5A" "X" + SAVE +
          "y\r");
    company_history_edit(IGM);
    EXPECT_EQ("Xbc", history(IGM, 0));
}

TEST_F(HistoryEdit, TheModeKeyShowsTheNewMode) {
    set_history(IGM, {"abc"});
    // XY is inserted to give "XYabc"; back in replace mode, Z overwrites the a.
    begin(MODE + "XY" + MODE + "Z" + SAVE + "y\r");
    company_history_edit(IGM);
    EXPECT_EQ("XYZbc", history(IGM, 0));
    std::string out = door_test_output();
    size_t insert = out.find("INSERT MODE");
    ASSERT_NE(std::string::npos, insert);
    EXPECT_NE(std::string::npos, out.find("REPLACE MODE", insert));
}

TEST_F(HistoryEdit, TheScreenFollowsTheEdits) {
    set_history(IGM, {"one two three", "second", "third"});
    // delete at 4, insert at 0, split line 1 at 3, delete the line split off
    const std::string keys = std::string("\x0c\x0c\x0c\x0c\x07") + "\x02" + MODE + ">" + MODE +
                             "\x0a" + "\x0c\x0c" + "\x0e" + "\x0a" + "\x19";
    begin(keys + SAVE + "y\r");
    company_history_edit(IGM);
    std::string out = door_test_output();
    kit::Screen s;
    // Stops before the question, so the rows show the editor's own updates and not the menu drawn
    // later.
    s.feed(out.substr(0, out.find("Save edit")));
    EXPECT_EQ("  >one wo three", s.row(16));
    EXPECT_EQ("  sec", s.row(17));
    EXPECT_EQ("  third", s.row(18));
    EXPECT_EQ("", s.row(19));
    EXPECT_EQ(">one wo three", history(IGM, 0));
    EXPECT_EQ("sec", history(IGM, 1));
    EXPECT_EQ("third", history(IGM, 2));
}

TEST_F(HistoryEdit, AWarningInterruptsEditingOnly) {
    set_history(IGM, {"abc"});
    begin("Z" + SAVE + "y\r");
    od_control.time_left = 4;
    company_history_edit(IGM);
    // The Z typed around the warning still reaches the text.
    EXPECT_EQ("Zbc", history(IGM, 0));
    EXPECT_NE(std::string::npos,
              door_test_output().find("WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!"));
}

TEST(ShowTrimmed, PrintsTheTextWithoutTrailingBlanksAsPlainText) {
    // The last row would change if the text were used as a print format.
    const struct { const char *text; const char *shown; } cases[] = {
        {"abc   ", "abc"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"50% %s %d", "50% %s %d"},
    };
    for (const auto &c : cases) {
        door_test_begin("");
        show_trimmed(c.text);
        EXPECT_EQ(c.shown, door_test_output()) << "'" << c.text << "'";
        door_test_end();
    }
}

using HistoryEditDeath = EditorTest;

TEST_F(HistoryEditDeath, AHangUpWhileEditingEndsTheSession) {
    // The threadsafe style starts the test program afresh for the child process instead of
    // continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    market_loaded = 0;
    player_loaded = 0;
    // The keys hold neither save nor abort, so input runs out in the middle of editing.
    EXPECT_SESSION_ENDS(
        {
            begin("abc");
            company_history_edit(IGM);
        },
        "ERROR - NO CARRIER, TERMINATING GAME!!!");
}

TEST_F(HistoryEditDeath, AHangUpAtTheSaveQuestionEndsTheSession) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    market_loaded = 0;
    player_loaded = 0;
    // Input ends right after the save key. The expected text is a regular expression, hence the
    // escaped brackets.
    EXPECT_SESSION_ENDS(
        {
            begin("abc" + SAVE);
            company_history_edit(IGM);
        },
        "Save edit \\(Y/\\[N\\]\\): .*ERROR - NO CARRIER, TERMINATING GAME!!!");
}

}  // namespace
