// The door layer end to end: the door probe started as a board starts a door, driven as a
// caller drives it, read off an 80x24 terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/kit/bbs_session.h"

namespace {

using kit::BbsSession;
using kit::CommandLine;
using kit::DropFileKind;
using kit::Transport;

// The probe's screen: reports from row 6 on, the prompt on row 23.
constexpr int LOG_TOP = 6;
// Rows count from 0, so the reports fill rows 6 to 21. Row 22 holds the horizontal rule and row
// 23, the last of the 24, the prompt.
constexpr int LOG_ROWS = 16;
constexpr int PROMPT_ROW = 23;

// The probe's exit statuses.
constexpr int PROBE_QUIT = 0;
// Goes with the report EVENT -1, or EVENT ~NO_CARRIER at a typed line. Status 12 pairs with -2 and
// ~NOT_ACTIVE, 14 with -4 and ~TIMEOUT. The time warning, -3, has no status because the session
// goes on after it.
constexpr int PROBE_NO_CARRIER = 11;
constexpr int PROBE_NOT_ACTIVE = 12;
constexpr int PROBE_TIMEOUT = 14;

// Returns a fresh copy, so a test can change any option without touching another test. Fields not
// set here keep the defaults of SessionOptions.
kit::SessionOptions probe(Transport transport = Transport::TELNET) {
    kit::SessionOptions o;
    o.program = kit::probe_program();
    o.transport = transport;
    return o;
}

// Meant to be streamed into an assertion. gtest evaluates the streamed text only when the
// assertion fails, so the dump shows the screen at the moment of failure.
std::string diagnosis(BbsSession &s) {
    return "screen:\n" + s.screen().dump() + "stderr: " + s.stderr_text();
}

::testing::AssertionResult started(BbsSession &s, const char *prompt = "probe> ") {
    // The result goes back as an AssertionResult instead of being asserted here, so that
    // ASSERT_TRUE(started(s)) ends the calling test itself. A fatal assertion inside a helper
    // would only leave the helper.
    int rc = s.start();
    if (rc != 0) return ::testing::AssertionFailure() << "start() gave " << rc;
    // Tests read the header rows right after this returns, so the prompt serves as the sign that
    // the probe has drawn its screen and is ready for keys.
    if (!s.wait_for_row(PROMPT_ROW, prompt, 5000))
        return ::testing::AssertionFailure() << "no prompt \"" << prompt << "\"\n" << diagnosis(s);
    return ::testing::AssertionSuccess();
}

// The reports since the last redraw, in order, without the redraw's own report.
std::vector<std::string> reports(kit::Screen &screen) {
    std::vector<std::string> out;
    for (int r = LOG_TOP; r < LOG_TOP + LOG_ROWS; r++) {
        std::string row = screen.row(r);
        // Reports stand on consecutive rows, so the first empty row ends the list, and anything
        // drawn below a gap would not be seen.
        if (row.empty()) break;
        // Only the first log row may hold the redraw's report. A REDRAW on a later row is kept and
        // makes an exact comparison fail.
        if (r == LOG_TOP && row.compare(0, 6, "REDRAW") == 0) continue;
        out.push_back(row);
    }
    return out;
}

// Matches the whole row, not a part of it: "KEY 12" is not found when the screen shows "KEY 122".
bool has_report(kit::Screen &screen, const std::string &text) {
    for (const std::string &r : reports(screen))
        if (r == text) return true;
    return false;
}

// A report already on the screen satisfies this at once, so it cannot tell a second "KEY 122" from
// the first. Tests that repeat a report have to count rows or compare the whole list.
bool wait_for_report(BbsSession &s, const std::string &text, int timeout_ms = 3000) {
    return s.wait_until([&] { return has_report(s.screen(), text); }, timeout_ms);
}

// The prefix covers both forms of an event, the number from a menu ("EVENT -2") and the marker
// from a typed line ("EVENT ~NOT_ACTIVE").
bool any_event_reported(kit::Screen &screen) {
    for (const std::string &r : reports(screen))
        if (r.compare(0, 5, "EVENT") == 0) return true;
    return false;
}

// Asks the probe to quit and expects it to end normally.
void quit(BbsSession &s) {
    // The probe must be at its "probe> " menu. At the line prompt the q would become part of the
    // line, which is why tests send a line with a single dot first. If this assertion fails, only
    // quit() returns and the caller carries on.
    ASSERT_EQ(0, s.send("q"));
    EXPECT_EQ(PROBE_QUIT, s.wait_for_exit(3000)) << diagnosis(s);
}

// --- drop files

struct DropCase {
    // Becomes the last part of the gtest name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char *label;
    DropFileKind kind;
    bool lower_case;
    bool crlf;
    kit::DirArg dir_arg;
    bool names_board;   // the format carries the board's name
};

// Has no state of its own. It ties the parameter type to the tests, and each test builds its own
// session from the row it gets.
class DoorDropFile : public ::testing::TestWithParam<DropCase> {};

// Writes one known caller into each kind of drop file and reads the same values back from the
// probe's header, so a field taken from the wrong line of the format shows up as a wrong figure.
TEST_P(DoorDropFile, GivesTheCallerLevelTimeAndNode) {
    const DropCase &c = GetParam();
    kit::SessionOptions o = probe();
    o.drop.kind = c.kind;
    o.drop.lower_case_name = c.lower_case;
    o.drop.crlf = c.crlf;
    o.dir_arg = c.dir_arg;
    o.caller.name = "Jane Trader";
    o.caller.access_level = 33;
    o.caller.minutes_left = 42;
    o.caller.node = 3;
    o.caller.bbs_name = "Harbour Lights";
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    std::string who = s.screen().row(2);
    // The search runs on to "bbs: ", so a name that is cut short or has something left at its end,
    // such as a carriage return, does not match.
    EXPECT_NE(std::string::npos, who.find("name: Jane Trader  bbs: ")) << who;
    if (c.names_board) {
        // The blank after the name proves that the name ends there.
        EXPECT_NE(std::string::npos, who.find("bbs: Harbour Lights ")) << who;
    }
    std::string figures = s.screen().row(3);
    // One string checks all the figures in order. Each number is followed by the next label, so 33
    // cannot match 330. A telnet session counts as remote and on a socket; the pty and pipe tests
    // expect "socket: 0".
    EXPECT_NE(std::string::npos, figures.find("level: 33  time left: 42  node: 3  remote: 1  socket: 1"))
        << figures;
    // Quitting first means the probe has ended before its standard output is checked, so late
    // output is counted too.
    quit(s);
    EXPECT_EQ("", s.stdout_text());   // a socket door writes nothing to its standard output
}

// Each format appears with different mixes of name case, line ending and path form, not with every
// combination. The last field is false for the DOOR_SYS rows, which therefore skip the check of
// the board's name.
INSTANTIATE_TEST_SUITE_P(
    Formats, DoorDropFile,
    ::testing::Values(
        DropCase{"door32_sys", DropFileKind::DOOR32_SYS, false, true, kit::DirArg::SLASH, true},
        DropCase{"door32_sys_lower_lf_no_slash", DropFileKind::DOOR32_SYS, true, false,
                 kit::DirArg::NO_SLASH, true},
        DropCase{"door32_sys_named_itself", DropFileKind::DOOR32_SYS, false, true,
                 kit::DirArg::FILE_PATH, true},
        DropCase{"door_sys", DropFileKind::DOOR_SYS, false, true, kit::DirArg::SLASH, false},
        DropCase{"door_sys_lower_named_itself", DropFileKind::DOOR_SYS, true, true,
                 kit::DirArg::FILE_PATH, false},
        DropCase{"dorinfo1_def_lf", DropFileKind::DORINFO1_DEF, false, false, kit::DirArg::SLASH,
                 true},
        DropCase{"dorinfo1_def_lower_no_slash", DropFileKind::DORINFO1_DEF, true, true,
                 kit::DirArg::NO_SLASH, true},
        DropCase{"dorinfo_node", DropFileKind::DORINFO_NODE, false, true, kit::DirArg::SLASH, true},
        DropCase{"dorinfo_node_lower", DropFileKind::DORINFO_NODE, true, true, kit::DirArg::SLASH,
                 true}),
    [](const ::testing::TestParamInfo<DropCase> &row) { return std::string(row.param.label); });

TEST(DoorDropFileMissing, EndsWithStatusOneAndOneLineOfMessage) {
    kit::SessionOptions o = probe();
    o.drop.kind = DropFileKind::NONE;
    BbsSession s(o);
    // Uses start() and not started(), because the probe is expected to end without ever showing a
    // prompt.
    ASSERT_EQ(0, s.start());
    EXPECT_EQ(1, s.wait_for_exit(3000)) << diagnosis(s);
    const std::string &err = s.stderr_text();
    // Needed before the next check. For an empty string size() - 1 wraps round to npos, which is
    // also what find() gives when there is no newline, so the two would compare equal.
    ASSERT_FALSE(err.empty());
    // For a message of 20 characters with its newline, the first newline must be at index 19. A
    // second line would put the first newline earlier.
    EXPECT_EQ(err.size() - 1, err.find('\n')) << err;   // one line, ended
    EXPECT_FALSE(s.screen().contains("DOOR PROBE"));
}

TEST(DoorDropFileName, LosesControlBytesBeforeAnyoneSeesIt) {
    kit::SessionOptions o = probe();
    // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
    // and the a, d and e of "ader" are hex digits. With the four control bytes removed, "Jane
    // Trader" is left.
    o.caller.name = "Ja\x01ne \x07Tr\x1b" "ader\x7f";
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    std::string who = s.screen().row(2);
    EXPECT_NE(std::string::npos, who.find("name: Jane Trader  bbs: ")) << who;
    // The name holds a 7, the bell character, which would ring the terminal if it got through.
    EXPECT_EQ(0, s.screen().bells());
    quit(s);
}

// --- telnet on the socket

TEST(DoorTelnet, TypedByte255IsNeverAKey) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    ASSERT_EQ(0, s.send("\xff" "z"));   // IAC IAC on the wire, then z
    ASSERT_TRUE(wait_for_report(s, "KEY 122")) << diagnosis(s);
    ASSERT_EQ(0, s.send("l"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> "));
    // The split keeps B, a hex digit, out of the escape. The line typed is A, byte 255, B, and 41
    // 42 in the report shows that the middle byte left nothing behind.
    ASSERT_EQ(0, s.send("A\xff" "B"));
    ASSERT_EQ(0, s.send_enter());
    ASSERT_TRUE(wait_for_report(s, "LINE[AB] HEX[41 42]")) << diagnosis(s);
    // Comparing the whole list also rules out an additional report for the 255 sent at the menu.
    EXPECT_EQ((std::vector<std::string>{"KEY 122", "LINE[AB] HEX[41 42]"}), reports(s.screen()));
    EXPECT_TRUE(s.running());
}

TEST(DoorTelnet, Byte255GoesOutAsABlankNeverAsTelnetIAC) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    // Remembers where the output stood before the key, so the search below looks only at what the
    // probe sent afterwards.
    size_t mark = s.transcript().size();
    ASSERT_EQ(0, s.send("x"));
    ASSERT_TRUE(wait_for_report(s, "X[ ]")) << diagnosis(s);
    // The screen alone is not enough: a raw 255 would be taken by the telnet side as the start of
    // a command and might never be drawn.
    EXPECT_EQ(0, s.telnet().stray_commands());
    EXPECT_NE(std::string::npos, s.transcript().find("X[ ]", mark));
    quit(s);
}

TEST(DoorTelnet, CommandsFromTheClientAreNeitherKeysNorEvents) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    // One command of each kind, ending with a window size of 80 by 24 (00 50, 00 18) closed by IAC
    // SE (FF F0). The length 6 is given because the literal starts with a zero byte, which would
    // otherwise end the string at once.
    std::string commands = kit::telnet_command(kit::TELNET_DO, kit::TELOPT_ECHO) +
                           kit::telnet_command(kit::TELNET_WILL, kit::TELOPT_SGA) +
                           kit::telnet_command(kit::TELNET_DONT, kit::TELOPT_BINARY) +
                           kit::telnet_command(kit::TELNET_WONT, kit::TELOPT_TTYPE) +
                           kit::telnet_command(kit::TELNET_NOP) +
                           kit::telnet_command(kit::TELNET_SB, kit::TELOPT_NAWS) +
                           std::string("\x00\x50\x00\x18\xff\xf0", 6);
    // send_raw() puts the bytes on the wire as they are. send() would double each 255 and turn the
    // commands into typed data.
    ASSERT_EQ(0, s.send_raw(commands));
    // The door has to remember between two reads that a command has begun. If it forgot, FD and 03
    // would arrive as keys and add reports before KEY 122.
    ASSERT_EQ(0, s.send_raw("\xff"));        // a command cut in two packets
    s.pause(50);
    ASSERT_EQ(0, s.send_raw("\xfd\x03"));
    ASSERT_EQ(0, s.send("z"));
    ASSERT_TRUE(wait_for_report(s, "KEY 122")) << diagnosis(s);
    EXPECT_EQ(std::vector<std::string>{"KEY 122"}, reports(s.screen()));

    ASSERT_EQ(0, s.send("l"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> "));
    ASSERT_EQ(0, s.send("ab"));
    // The commands land between b and c of one typed line, so the line must still read abc, with
    // neither additional bytes nor an early end.
    ASSERT_EQ(0, s.send_raw(commands));
    ASSERT_EQ(0, s.send("c"));
    ASSERT_EQ(0, s.send_enter());
    ASSERT_TRUE(wait_for_report(s, "LINE[abc] HEX[61 62 63]")) << diagnosis(s);
    EXPECT_FALSE(any_event_reported(s.screen())) << diagnosis(s);
    EXPECT_TRUE(s.running());
}

// --- Enter

struct EnterCase {
    const char *label;
    Transport transport;
    kit::Enter enter;
};

class DoorEnter : public ::testing::TestWithParam<EnterCase> {};

// Runs the same keys with each way a terminal may send Enter. If the second byte of CR LF or CR
// NUL were taken as a key, the list would have additional entries.
TEST_P(DoorEnter, IsOneKeyInLinesAndMenus) {
    kit::SessionOptions o = probe(GetParam().transport);
    o.enter = GetParam().enter;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    ASSERT_EQ(0, s.send("l"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> "));
    // A line feed left over from this Enter would end the next line while it is still empty, and
    // the report of cd would not follow directly on that of ab.
    s.send_line("ab");
    s.send_line("cd");
    // A line with a single dot takes the probe back to its menu. It is reported like any other
    // line, hence LINE[.] with 2E in the list.
    s.send_line(".");
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ")) << diagnosis(s);
    // The same Enter at the menu must give a single KEY 13. The z after it marks the end: whatever
    // the Enter left behind would be reported before KEY 122.
    s.send_enter();
    s.send("z");
    ASSERT_TRUE(wait_for_report(s, "KEY 122")) << diagnosis(s);
    EXPECT_EQ((std::vector<std::string>{"LINE[ab] HEX[61 62]", "LINE[cd] HEX[63 64]", "LINE[.] HEX[2E]",
                                        "KEY 13", "KEY 122"}),
              reports(s.screen()));
    quit(s);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DoorEnter,
    ::testing::Values(EnterCase{"telnet_cr", Transport::TELNET, kit::Enter::CR},
                      EnterCase{"telnet_crlf", Transport::TELNET, kit::Enter::CRLF},
                      EnterCase{"telnet_crnul", Transport::TELNET, kit::Enter::CRNUL},
                      EnterCase{"pty_cr", Transport::PTY, kit::Enter::CR},
                      EnterCase{"pty_crlf", Transport::PTY, kit::Enter::CRLF},
                      EnterCase{"pty_crnul", Transport::PTY, kit::Enter::CRNUL},
                      EnterCase{"pipes_crlf", Transport::PIPES, kit::Enter::CRLF},
                      EnterCase{"pipes_crnul", Transport::PIPES, kit::Enter::CRNUL}),
    [](const ::testing::TestParamInfo<EnterCase> &row) { return std::string(row.param.label); });

TEST(DoorEnterSplit, CrAndLfInTwoPacketsAreStillOneEnter) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    s.send("\r");
    // The report must come while only the CR has been sent, so the door may not hold Enter back to
    // see whether an LF follows.
    ASSERT_TRUE(wait_for_report(s, "KEY 13")) << diagnosis(s);
    s.send("\n");
    // Gives the LF time to arrive on its own. It must then be dropped, as the second half of an
    // Enter already reported.
    s.pause(100);
    s.send("z");
    ASSERT_TRUE(wait_for_report(s, "KEY 122")) << diagnosis(s);
    EXPECT_EQ((std::vector<std::string>{"KEY 13", "KEY 122"}), reports(s.screen()));
}

// --- keys

TEST(DoorKeys, CursorSequencesBecomeScanCodes) {
    // Different terminals send different sequences for the same key, so several rows share a code:
    // 72 up, 80 down, 71 Home, 79 End, 73 Page Up, 81 Page Down. The table's 13 keys give 13
    // reports, which fit the log; a longer table must still fit those 16 rows.
    const struct { const char *bytes; int code; } keys[] = {
        {"\x1b[A", 72}, {"\x1b[B", 80}, {"\x1bOA", 72}, {"\x1bOB", 80},
        {"\x1b[H", 71}, {"\x1b[1~", 71}, {"\x1b[K", 79}, {"\x1b[F", 79}, {"\x1b[4~", 79},
        {"\x1b[V", 73}, {"\x1b[5~", 73}, {"\x1b[U", 81}, {"\x1b[6~", 81},
    };
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    std::vector<std::string> expected;
    for (const auto &k : keys) {
        ASSERT_EQ(0, s.send(k.bytes));
        expected.push_back("KEY " + std::to_string(k.code));
        // Waits for the number of reports, not for the text. The third key gives KEY 72 again,
        // which is already on the screen from the first. On failure the message skips the escape
        // byte and prints the rest of the sequence.
        ASSERT_TRUE(s.wait_until([&] { return reports(s.screen()).size() == expected.size(); }))
            << "after " << k.bytes + 1 << "\n" << diagnosis(s);
    }
    EXPECT_EQ(expected, reports(s.screen()));
}

TEST(DoorKeys, KeysTheGameHasNoUseForAreDroppedAndLoneEscapeIsEscape) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    // All of this goes out in one piece, so the door must find where each unwanted sequence ends:
    // neither its last letter nor the z after it may be lost or mistaken.
    ASSERT_EQ(0, s.send(kit::key_bytes(kit::Key::LEFT) + kit::key_bytes(kit::Key::RIGHT) +
                        kit::key_bytes(kit::Key::INSERT) + "\x1bOP" + "z"));
    ASSERT_TRUE(wait_for_report(s, "KEY 122")) << diagnosis(s);
    // Escape is also the first byte of every cursor sequence. Nothing follows it here, so the door
    // can only report KEY 27 after giving up on the rest of a sequence.
    ASSERT_EQ(0, s.send("\x1b"));
    ASSERT_TRUE(wait_for_report(s, "KEY 27", 2000)) << diagnosis(s);
    EXPECT_EQ((std::vector<std::string>{"KEY 122", "KEY 27"}), reports(s.screen()));
}

TEST(DoorKeys, BackspaceEditsATypedLineAndLeavesThePromptAlone) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    ASSERT_EQ(0, s.send("l"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> "));
    // The two backspaces come while the line is empty. If they were obeyed, they would wipe the
    // end of "line> " and the next wait would fail.
    ASSERT_EQ(0, s.send("\b\bab"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> ab")) << diagnosis(s);
    ASSERT_EQ(0, s.send("x\bc"));
    // Compares the whole row, so the wait goes on through "line> abx" and ends only when the x has
    // gone and the c stands in its place.
    ASSERT_TRUE(s.wait_until([&] { return s.screen().row(PROMPT_ROW) == "line> abc"; })) << diagnosis(s);
    s.send_enter();
    ASSERT_TRUE(wait_for_report(s, "LINE[abc] HEX[61 62 63]")) << diagnosis(s);
}

TEST(DoorKeys, TheLineEditorTakesBackspaceAndDel) {
    BbsSession s(probe());
    ASSERT_TRUE(started(s));
    ASSERT_EQ(0, s.send("f"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "field> "));
    // DEL takes back the x and backspace the y: abx, ab, abcy, abc, abcd. The literal is split
    // after \x7f because c is a hex digit.
    ASSERT_EQ(0, s.send("abx\x7f" "cy\b" "d"));
    s.send_enter();
    // The line editor ends the line with CR LF, which scrolls the prompt row up.
    ASSERT_TRUE(s.wait_for_text("FIELD[abcd] HEX[61 62 63 64]")) << diagnosis(s);
}

// --- hang-ups

enum class HangUp { CLOSE, SIGTERM_, SIGHUP_ };

struct HangUpCase {
    const char *label;
    Transport transport;
    CommandLine command_line;
    const char *mode;      // keys that take the probe to the prompt under test
    // Also decides which event is expected after a signal: "line> " and "field> " give the marker,
    // the other prompts the number.
    const char *prompt;
    // SIGTERM and SIGHUP are macros from signal.h, so the enumerators carry an underscore to keep
    // the preprocessor from replacing them.
    HangUp how;
};

class DoorHangUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(DoorHangUp, EndsTheProbeAtOnceWithTheCarrierStatus) {
    const HangUpCase &c = GetParam();
    kit::SessionOptions o = probe(c.transport);
    o.command_line = c.command_line;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    // An empty mode means the probe stays at the prompt that started() has already waited for.
    if (*c.mode != '\0') {
        ASSERT_EQ(0, s.send(c.mode));
        ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, c.prompt)) << diagnosis(s);
    }
    switch (c.how) {
    case HangUp::CLOSE:    s.hang_up(); break;
    case HangUp::SIGTERM_: ASSERT_EQ(0, s.signal(SIGTERM)); break;
    case HangUp::SIGHUP_:  ASSERT_EQ(0, s.signal(SIGHUP)); break;
    }
    // One second is the whole allowance, so a door that notices the lost caller only at some later
    // timeout fails here.
    EXPECT_EQ(PROBE_NO_CARRIER, s.wait_for_exit(1000)) << diagnosis(s);
    // A signal must be caught and turned into an ordinary exit with status 11, not left to kill
    // the process.
    EXPECT_FALSE(s.exited_by_signal());
    EXPECT_NE(std::string::npos, s.stderr_text().find("door_probe: exit=11 ")) << s.stderr_text();
    if (c.how != HangUp::CLOSE) {
        // The connection is still there: the caller sees how the probe took the signal.
        bool line = std::string(c.prompt) == "line> " || std::string(c.prompt) == "field> ";
        EXPECT_TRUE(has_report(s.screen(), line ? "EVENT ~NO_CARRIER" : "EVENT -1")) << diagnosis(s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorHangUp,
    ::testing::Values(
        HangUpCase{"telnet_menu", Transport::TELNET, CommandLine::BOARD, "", "probe> ",
                   HangUp::CLOSE},
        HangUpCase{"telnet_line", Transport::TELNET, CommandLine::BOARD, "l", "line> ",
                   HangUp::CLOSE},
        HangUpCase{"telnet_field", Transport::TELNET, CommandLine::BOARD, "f", "field> ",
                   HangUp::CLOSE},
        HangUpCase{"telnet_raw_key", Transport::TELNET, CommandLine::BOARD, "g", "raw> ",
                   HangUp::CLOSE},
        HangUpCase{"telnet_sigterm", Transport::TELNET, CommandLine::BOARD, "", "probe> ",
                   HangUp::SIGTERM_},
        HangUpCase{"telnet_sighup_line", Transport::TELNET, CommandLine::BOARD, "l", "line> ",
                   HangUp::SIGHUP_},
        HangUpCase{"pty_menu", Transport::PTY, CommandLine::BOARD, "", "probe> ", HangUp::CLOSE},
        HangUpCase{"pty_line", Transport::PTY, CommandLine::BOARD, "l", "line> ", HangUp::CLOSE},
        HangUpCase{"pty_sigterm_raw_key", Transport::PTY, CommandLine::BOARD, "g", "raw> ",
                   HangUp::SIGTERM_},
        HangUpCase{"pipes_menu", Transport::PIPES, CommandLine::BOARD, "", "probe> ",
                   HangUp::CLOSE},
        HangUpCase{"pipes_line", Transport::PIPES, CommandLine::BOARD, "l", "line> ",
                   HangUp::CLOSE},
        HangUpCase{"pipes_sigterm_field", Transport::PIPES, CommandLine::BOARD, "f", "field> ",
                   HangUp::SIGTERM_},
        HangUpCase{"console_menu", Transport::PTY, CommandLine::LOCAL, "", "probe> ",
                   HangUp::CLOSE},
        HangUpCase{"console_sigterm_line", Transport::PTY, CommandLine::LOCAL, "l", "line> ",
                   HangUp::SIGTERM_}),
    [](const ::testing::TestParamInfo<HangUpCase> &row) { return std::string(row.param.label); });

// Menu keys come through od_get_input, which hands out what the caller typed before the
// hang-up first. (A typed line is different: get_key looks at the carrier after every key.)
TEST(DoorHangUpOrder, MenuKeysTypedBeforeTheHangUpComeFirst) {
    kit::SessionOptions o = probe();
    // Makes the probe write its reports to standard error as well. After the hang-up the caller's
    // screen can no longer show them.
    o.env = {"PROBE_LOG=1"};
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    ASSERT_EQ(0, s.send("zy"));
    s.hang_up();
    EXPECT_EQ(PROBE_NO_CARRIER, s.wait_for_exit(1000)) << diagnosis(s);
    const std::string &log = s.stderr_text();
    // The newline in the search text makes the match end with the number, so a longer number
    // starting with 122 does not count.
    size_t first = log.find("door_probe: report KEY 122\n");
    size_t second = log.find("door_probe: report KEY 121\n");
    size_t event = log.find("door_probe: report EVENT -1\n");
    // These checks must come before the comparisons: npos is the largest size_t, so a missing
    // event would still count as coming after the second key.
    ASSERT_NE(std::string::npos, first) << log;
    ASSERT_NE(std::string::npos, second) << log;
    ASSERT_NE(std::string::npos, event) << log;
    EXPECT_LT(first, second) << log;
    EXPECT_LT(second, event) << log;
}

// --- inactivity and time left, set through od_control after the session opened

TEST(DoorEvents, InactivityEndsAMenu) {
    kit::SessionOptions o = probe();
    o.env = {"PROBE_INACTIVITY=1"};
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    EXPECT_EQ(PROBE_NOT_ACTIVE, s.wait_for_exit(4000)) << diagnosis(s);
    EXPECT_EQ(std::vector<std::string>{"EVENT -2"}, reports(s.screen()));
}

TEST(DoorEvents, InactivityEndsATypedLineWithItsMarker) {
    kit::SessionOptions o = probe();
    // Starts the probe at the line prompt instead of the menu, so started() has to wait for "line>
    // ".
    o.env = {"PROBE_INACTIVITY=1", "PROBE_MODE=line"};
    BbsSession s(o);
    ASSERT_TRUE(started(s, "line> "));
    ASSERT_EQ(0, s.send("ab"));
    EXPECT_EQ(PROBE_NOT_ACTIVE, s.wait_for_exit(4000)) << diagnosis(s);
    // The unfinished "ab" must not be reported as a line; the marker is the only report.
    EXPECT_EQ(std::vector<std::string>{"EVENT ~NOT_ACTIVE"}, reports(s.screen()));
}

TEST(DoorEvents, EveryKeyRestartsTheInactivityTime) {
    kit::SessionOptions o = probe();
    o.env = {"PROBE_INACTIVITY=1"};
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    // Six pauses of 300 ms and the one after the loop make 2.1 seconds, well past the limit of 1,
    // while no single gap reaches it. Without a restart at each key, the event would come in the
    // middle of the loop.
    for (int i = 0; i < 6; i++) {
        s.pause(300);
        ASSERT_EQ(0, s.send("z")) << "key " << i << "\n" << diagnosis(s);
    }
    s.pause(300);
    EXPECT_FALSE(any_event_reported(s.screen())) << diagnosis(s);
    EXPECT_EQ(PROBE_NOT_ACTIVE, s.wait_for_exit(4000)) << diagnosis(s);
    EXPECT_TRUE(has_report(s.screen(), "EVENT -2"));
}

TEST(DoorEvents, TheTimeWarningComesOnceAndTheSessionGoesOn) {
    kit::SessionOptions o = probe();
    o.env = {"PROBE_TIME_LEFT=4"};
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    ASSERT_TRUE(wait_for_report(s, "EVENT -3")) << diagnosis(s);
    s.send("z");
    ASSERT_TRUE(wait_for_report(s, "KEY 122")) << diagnosis(s);
    // Leaves time for a second warning to appear. The list at the end must hold EVENT -3 just
    // once, with both keys after it.
    s.pause(1200);
    s.send("y");
    ASSERT_TRUE(wait_for_report(s, "KEY 121")) << diagnosis(s);
    EXPECT_EQ((std::vector<std::string>{"EVENT -3", "KEY 122", "KEY 121"}), reports(s.screen()));
    quit(s);
}

TEST(DoorEvents, FewMinutesInTheDropFileWarnAtOnce) {
    kit::SessionOptions o = probe();
    o.caller.minutes_left = 3;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    ASSERT_TRUE(wait_for_report(s, "EVENT -3")) << diagnosis(s);
    // The blank after the 3 keeps a figure such as 30 from matching.
    EXPECT_NE(std::string::npos, s.screen().row(3).find("time left: 3 "));
    quit(s);
}

TEST(DoorEvents, TimeUsedUpEndsAMenu) {
    kit::SessionOptions o = probe();
    o.env = {"PROBE_TIME_LEFT=0"};
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    EXPECT_EQ(PROBE_TIMEOUT, s.wait_for_exit(3000)) << diagnosis(s);
    EXPECT_TRUE(has_report(s.screen(), "EVENT -4")) << diagnosis(s);
}

TEST(DoorEvents, TimeEventsEndTypedLinesWithTheirMarkers) {
    kit::SessionOptions warn = probe();
    warn.env = {"PROBE_TIME_LEFT=4", "PROBE_MODE=line"};
    BbsSession w(warn);
    ASSERT_TRUE(started(w, "line> "));
    ASSERT_TRUE(wait_for_report(w, "EVENT ~TIME_WARNING")) << diagnosis(w);
    // The warning ended the line being typed but not the session, so the next line must be read
    // and reported as usual.
    w.send_line("ab");
    ASSERT_TRUE(wait_for_report(w, "LINE[ab] HEX[61 62]")) << diagnosis(w);

    kit::SessionOptions up = probe();
    up.env = {"PROBE_TIME_LEFT=0", "PROBE_MODE=line"};
    BbsSession u(up);
    // Checks only start(), so the test does not depend on catching the line prompt before the
    // expired time ends it.
    ASSERT_EQ(0, u.start());
    EXPECT_EQ(PROBE_TIMEOUT, u.wait_for_exit(3000)) << diagnosis(u);
    EXPECT_TRUE(has_report(u.screen(), "EVENT ~TIMEOUT")) << diagnosis(u);
}

// --- the sysop's console

std::string repeated(const std::string &glyph, int n) {
    // Takes a string because one line character is several bytes in UTF-8; U+2550, for example, is
    // three. A count of 0 or less gives an empty string.
    std::string out;
    for (int i = 0; i < n; i++) out += glyph;
    return out;
}

TEST(DoorConsole, AUtf8ConsoleShowsTheLineCharactersAsUnicode) {
    kit::SessionOptions o = probe(Transport::PTY);
    o.command_line = CommandLine::LOCAL;
    o.lang = "C.UTF-8";
    o.screen = kit::Encoding::UTF8;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    // Two corners and 78 bars make the full 80 columns.
    EXPECT_EQ("\u2554" + repeated("\u2550", 78) + "\u2557", s.screen().row(0));
    EXPECT_EQ("\u255A" + repeated("\u2550", 78) + "\u255D", s.screen().row(5));
    EXPECT_EQ(repeated("\u2500", 80), s.screen().row(22));
    EXPECT_NE(std::string::npos,
              s.screen().row(4).find("glyphs: \u2666 \u25BA \u2591\u2592\u2593\u2588 \u250C\u2500\u2510 "
                                     "\u2514\u2500\u2518 \u2502 \u251C\u253C\u2524 \u2560\u256C\u2563"))
        << s.screen().row(4);
    // The arguments are column, then row: this is the last column of row 3, the right side of the
    // frame.
    EXPECT_EQ("\u2551", s.screen().cell(79, 3).glyph);
    // A local start shows level 255 and 1440 minutes, a full day, and below it neither a remote
    // caller nor a socket.
    EXPECT_NE(std::string::npos, s.screen().row(3).find("level: 255  time left: 1440"));
    EXPECT_NE(std::string::npos, s.screen().row(3).find("remote: 0  socket: 0"));
    quit(s);
}

TEST(DoorConsole, AConsoleWithoutUtf8GetsCodePage437) {
    kit::SessionOptions o = probe(Transport::PTY);
    o.command_line = CommandLine::LOCAL;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    // The expected text is the same as on the UTF-8 console, because the test's screen turns code
    // page 437 bytes into Unicode before they are compared.
    EXPECT_EQ("\u2554" + repeated("\u2550", 78) + "\u2557", s.screen().row(0));
    EXPECT_NE(std::string::npos, s.screen().row(4).find("glyphs: \u2666 \u25BA \u2591")) << s.screen().row(4);
    quit(s);
}

TEST(DoorConsole, CtrlCIsAKeyNotTheEnd) {
    kit::SessionOptions o = probe(Transport::PTY);
    o.command_line = CommandLine::LOCAL;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    // On a terminal that still handles signals, byte 3 would raise SIGINT and end the probe. Here
    // it must arrive as KEY 3.
    ASSERT_EQ(0, s.send("\x03"));
    ASSERT_TRUE(wait_for_report(s, "KEY 3")) << diagnosis(s);
    EXPECT_TRUE(s.running());
    quit(s);
}

// --- standard input and output as the connection

TEST(DoorStdio, ACookedPtyIsMadeRawSoTypedKeysEchoOnce) {
    BbsSession s(probe(Transport::PTY));
    ASSERT_TRUE(started(s));
    EXPECT_NE(std::string::npos, s.screen().row(3).find("remote: 1  socket: 0")) << s.screen().row(3);
    ASSERT_EQ(0, s.send("l"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> "));
    ASSERT_EQ(0, s.send("abc"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> abc"));
    // A second echo from the terminal itself could come after the wait has been satisfied.
    // Settling first gives it time to show, and the exact comparison then catches it.
    s.settle(200);
    EXPECT_EQ("line> abc", s.screen().row(PROMPT_ROW));
    s.send_enter();
    ASSERT_TRUE(wait_for_report(s, "LINE[abc] HEX[61 62 63]")) << diagnosis(s);
}

class DoorStdioHandle : public ::testing::TestWithParam<const char *> {};

// Each handle value must lead to the same session: the caller is remote, no socket is used, and a
// typed line goes in and comes back over the pipes.
TEST_P(DoorStdioHandle, AnythingButAStreamSocketMeansStandardInputAndOutput) {
    kit::SessionOptions o = probe(Transport::PIPES);
    o.handle_arg = GetParam();
    o.enter = kit::Enter::CRLF;
    BbsSession s(o);
    ASSERT_TRUE(started(s));
    EXPECT_NE(std::string::npos, s.screen().row(3).find("remote: 1  socket: 0")) << s.screen().row(3);
    ASSERT_EQ(0, s.send("l"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> "));
    s.send_line("hello");
    ASSERT_TRUE(wait_for_report(s, "LINE[hello] HEX[68 65 6C 6C 6F]")) << diagnosis(s);
    // Returns the probe to its menu, where the q sent by quit() is a command.
    s.send_line(".");
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> "));
    quit(s);
}

// Values such as "-1" cannot be part of a gtest name, so names are looked up by position. The
// array must keep the order and length of the Values list below; a value added there needs a name
// here, or the index runs past the end.
std::string handle_case_name(const ::testing::TestParamInfo<const char *> &info) {
    static const char *const names[] = {"none", "minus_one", "stdin", "stdout", "unsigned_minus_one_32",
                                        "unsigned_minus_one_64"};
    return names[info.index];
}

// The two long numbers are -1 written as an unsigned 32-bit and an unsigned 64-bit integer, and
// must be treated just like "-1".
INSTANTIATE_TEST_SUITE_P(Handles, DoorStdioHandle,
                         ::testing::Values("", "-1", "0", "1", "4294967295", "18446744073709551615"),
                         handle_case_name);

}  // namespace
