/*
 * Drives the start-up screens with scripted keys and compares what they send, log and leave
 * behind. A test writes its display files first, then door_test_begin supplies the keys the caller
 * will type, the screen function runs, and door_test_output returns the text sent. The fixture
 * resets the global session state beforehand, because the screens read player and config directly.
 * Tests that run several cases close the door session after each one, so output and unread keys do
 * not reach the next.
 */
#include <string>

#include <gtest/gtest.h>

#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/session_state.h"
#include "market/screens/title_banner.h"
#include "market/session/config.h"
#include "market/session/session_test_support.h"
#include "market/session/startup_screens.h"
#include "market/terminal/terminal.h"

namespace {

// Must match the prompt in page_display_file character for character, since the tests count it and
// measure positions from it.
const char PAGE_PROMPT[] = "                            Press [ENTER] to continue...";

// Numbering the lines lets a test tell on which side of a page break a given line was sent.
std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; i++)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

class StartupScreens : public ::testing::Test {
protected:
    void SetUp() override { reset_session_state("JOHN"); }
    void TearDown() override { door_test_end(); }
    SessionWorkDir dir_;
};

TEST_F(StartupScreens, FirstPageHolds17LinesAndLaterPages20) {
    const struct { int lines; size_t breaks; } cases[] = {{16, 0}, {17, 1}, {18, 1}, {37, 2}, {38, 2}};
    for (const auto &c : cases) {
        write_whole_file("market.new", numbered_lines(c.lines));
        door_test_begin("\r\r\r\r");
        EXPECT_EQ(0, show_display_file("market.new"));
        std::string out = door_test_output();
        EXPECT_EQ(c.breaks, count_of(out, PAGE_PROMPT)) << c.lines << " lines";
        door_test_end();
    }
    write_whole_file("market.new", numbered_lines(38));
    door_test_begin("\r\r\r");
    show_display_file("market.new");
    std::string out = door_test_output();
    size_t first = out.find(PAGE_PROMPT);
    size_t second = out.find(PAGE_PROMPT, first + 1);
    EXPECT_LT(out.find("line 17\r\n"), first);
    EXPECT_GT(out.find("line 18\r\n"), first);
    EXPECT_LT(out.find("line 37\r\n"), second);
    EXPECT_GT(out.find("line 38\r\n"), second);
}

// The three typed characters and the fixed 55 make 58 erasures, each sent as backspace, space,
// backspace. The 18th line exists only to mark where the erasing ends.
TEST_F(StartupScreens, PageBreakErasesTheTypedTextAnd55Characters) {
    write_whole_file("market.new", numbered_lines(18));
    door_test_begin("abc\r");
    show_display_file("market.new");
    std::string out = door_test_output();
    std::string erase;
    for (int i = 0; i < 58; i++)
        erase += "\b \b";
    size_t after_prompt = out.find(PAGE_PROMPT) + sizeof PAGE_PROMPT - 1;
    size_t erased = out.find(erase + "line 18", after_prompt);
    EXPECT_NE(std::string::npos, erased);
    // The search above would also succeed with more than 58 erasures, because it matches the last
    // 58 of them. Finding no 59th sets the upper bound.
    EXPECT_EQ(std::string::npos, out.find(erase + "\b \b" + "line 18", after_prompt));
}

// The percent signs would be taken as conversions if a line were passed as the format itself
// instead of as an argument to "%s". The three lines end in LF, CRLF and nothing, and each must
// arrive unchanged.
TEST_F(StartupScreens, DisplayLinesAreSentAsTheyAreWithTheirOwnLineEnds) {
    write_whole_file("market.new", "100% sure %s %d\nunix line\r\nlast");
    door_test_begin("");
    show_display_file("market.new");
    EXPECT_NE(std::string::npos, door_test_output().find("100% sure %s %d\nunix line\r\nlast"));
}

TEST_F(StartupScreens, MissingDisplayFileShowsNothing) {
    door_test_begin("");
    EXPECT_EQ(-1, show_display_file("market.new"));
    EXPECT_EQ("", door_test_output());
}

// The function returns before wait_for_enter when the file is missing, so no key is scripted.
TEST_F(StartupScreens, MissingNewPlayerTextIsLoggedOnly) {
    door_test_begin("");
    show_new_player_text();
    EXPECT_EQ(std::string::npos, door_test_output().find("Error [39]"));
    EXPECT_NE(std::string::npos,
              read_whole_file("market.err").find("Error [39] - Can't locate new player file (market.new)."));
}

// The keys x, 9 and a are passed over in silence and the 2 ends the loop.
TEST_F(StartupScreens, GraphicsModeTakesOnlyTheDigitsOfTheChoiceAndEchoesNothing) {
    door_test_begin("x9a2");
    choose_graphics_mode();
    EXPECT_EQ(2, player.graphics_mode);
    std::string out = door_test_output();
    const char prompt[] = "        Please select graphics mode (0-2): ";
    size_t at = out.find(prompt);
    ASSERT_NE(std::string::npos, at);
    // The prompt being the very last output proves that neither the refused keys nor the accepted
    // one were echoed.
    EXPECT_EQ(at + sizeof prompt - 1, out.size());
}

// In the framed modes the title's 57 characters with 10 spaces on either side fill the 77 columns
// of the rule.
TEST_F(StartupScreens, BannerForEachGraphicsMode) {
    const std::string rule(77, '\xCD');
    const std::string title = "T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E";
    const struct { int mode; std::string text; } cases[] = {
        {0, "\r\n           " + title + "\r\n\r\n\r\n"},
        {1, "\xC9" + rule + "\xBB\r\n\xBA          " + title + "          \xBA\r\n\xC8" + rule +
                "\xBC\r\n\r\n"},
        {2, "\x1b[1;36;40m\x1b[1;37;40m\xC9" + rule + "\xBB\r\n\x1b[1;37;40m\xBA          "
                "\x1b[1;32;40m" + title + "          \x1b[1;37;40m\xBA\r\n\x1b[1;37;40m\xC8" +
                rule + "\xBC\r\n\r\n"},
    };
    for (const auto &c : cases) {
        player.graphics_mode = (int16_t)c.mode;
        door_test_begin("");
        show_title_banner();
        std::string out = door_test_output();
        // Only the end of the output is compared, so anything sent ahead of the banner is ignored.
        // The size check comes first because the unsigned subtraction below would wrap on a
        // shorter output.
        ASSERT_GE(out.size(), c.text.size()) << c.mode;
        EXPECT_EQ(c.text, out.substr(out.size() - c.text.size())) << "mode " << c.mode;
        door_test_end();
    }
    // a mode outside 0-2 is drawn as mode 0, and stays stored as it was
    player.graphics_mode = 5;
    door_test_begin("");
    show_title_banner();
    std::string out = door_test_output();
    EXPECT_EQ(cases[0].text, out.substr(out.size() - cases[0].text.size()));
    EXPECT_EQ(5, player.graphics_mode);
}

// The first Enter completes the menu choice, the second answers the setup prompt and the third the
// closing one. Paged, 45 lines would have stopped twice.
TEST_F(StartupScreens, CaptureSendsTheWholeDocumentationWithoutPageBreaks) {
    write_whole_file("market.doc", numbered_lines(45));
    door_test_begin("2\r\r\r");
    documentation_menu();
    std::string out = door_test_output();
    EXPECT_EQ(0u, count_of(out, PAGE_PROMPT));
    EXPECT_NE(std::string::npos, out.find("  Setup your capture, then press ENTER..."));
    EXPECT_NE(std::string::npos, out.find("line 1\r\nline 2\r\n"));
    EXPECT_NE(std::string::npos, out.find("line 45\r\n  Documentation complete, terminate capture then press ENTER..."));
}

// 0 and 4 are out of range and x reads as 0, so the prompt appears four times before 1 is
// accepted.
TEST_F(StartupScreens, DocumentationMenuAsksAgainUntilOneToThree) {
    write_whole_file("market.doc", numbered_lines(3));
    door_test_begin("0\r4\rx\r1\r");
    documentation_menu();
    std::string out = door_test_output();
    EXPECT_EQ(4u, count_of(out, "  Enter desired function (1-3): "));
    EXPECT_NE(std::string::npos, out.find("line 3\r\n"));
}

TEST_F(StartupScreens, MissingDocumentationIsShownLoggedAndPaused) {
    std::strcpy(config.doc_file, "nodoc.txt");
    door_test_begin("1\r");
    documentation_menu();
    const char message[] = "Error [40] - Can't locate documentation file (nodoc.txt).";
    EXPECT_NE(std::string::npos, door_test_output().find(message));
    EXPECT_NE(std::string::npos, read_whole_file("market.err").find(message));
    // documentation_menu sleeps for 5 seconds; the other 5 are the pause of report_error itself.
    EXPECT_EQ(10000, door_test_slept_ms());
}

// The waiting k is noticed after the first line is sent. It is consumed there, while z must still
// be unread afterwards.
TEST_F(StartupScreens, AKeyStopsTheTitleScreenAndIsDropped) {
    write_whole_file("market.ttn", "first\r\nsecond\r\nthird\r\n");
    door_test_begin("kz");
    show_title_screen();
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("first\r\n"));
    EXPECT_EQ(std::string::npos, out.find("second"));
    EXPECT_EQ('z', get_key());
}

TEST_F(StartupScreens, TheFiveMinuteWarningDuringTheTitleScreenWaitsForTheNextPrompt) {
    write_whole_file("market.ttn", "first\r\nsecond\r\n");
    door_test_begin("");
    od_control.time_left = 5;
    door_test_advance_ms(1000);   // now under five minutes left: the warning is due, once
    show_title_screen();
    EXPECT_EQ(std::string::npos, door_test_output().find("second"));
    // put_back_event has to keep the event, since the warning is raised once and would otherwise
    // be lost.
    EXPECT_EQ(KEY_TIME_WARNING, get_key());
}

// Both files exist, so choosing the wrong one would show "plain" rather than merely fail to open.
TEST_F(StartupScreens, TitleScreenOfTheModeIsShownWhole) {
    write_whole_file("market.tti", "one\r\ntwo\r\n");
    write_whole_file("market.ttn", "plain\r\n");
    player.graphics_mode = 1;
    door_test_begin("");
    show_title_screen();
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("one\r\ntwo\r\n"));
    EXPECT_EQ(std::string::npos, out.find("plain"));
}

TEST_F(StartupScreens, MissingTitleScreenIsLoggedOnly) {
    player.graphics_mode = 2;
    door_test_begin("");
    show_title_screen();
    EXPECT_NE(std::string::npos,
              read_whole_file("market.err").find("Error [42] - Can't locate title screen file (market.ttc)."));
}

}  // namespace
