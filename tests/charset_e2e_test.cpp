// The connection's character set end to end: the door probe started by a board, its output
// read by a terminal that decodes code page 437 or UTF-8 and answers cursor requests (or
// does not), over telnet and stdio.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kit/bbs_session.h"

namespace {

using kit::BbsSession;
using kit::Encoding;
using kit::Replies;
using kit::Transport;

// Starts the door probe in a BbsSession and judges its character set from two sides: the raw bytes
// in the transcript and the text that a decoding screen makes of them. Most tests wait for the
// prompt before checking, since earlier they could see half a screen, and then send "q" to check
// the exit status as well. A table covers kinds of terminal and setting; single tests cover
// timing, erasure, hang-up and typed keys.
constexpr int PROMPT_ROW = 23;
constexpr int PROBE_NO_CARRIER = 11;

const std::string PROBE = "\r\x1b[6n\xEF\xBB\xBF\x1b[6n";
const std::string PROBE_ERASE = "\r   \r";
const std::string CHARACTER_MODE =
    "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFD\x1F";      // WILL ECHO, WILL SGA, DO SGA, DO NAWS
const std::string BOX_CP437 = "\xC9\xCD\xCD\xCD";            // the probe's box, as CP437 bytes
const std::string BOX_UTF8 = "\u2554\u2550\u2550\u2550";     // and as UTF-8

// Counts glyphs, not bytes: U+2550 is three bytes in UTF-8, so 78 copies make 234 bytes but fill
// 78 cells.
std::string repeated(const std::string &glyph, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += glyph;
    return out;
}

kit::SessionOptions probe_session(const char *charset, Encoding terminal, Replies replies,
                                  Transport transport = Transport::TELNET) {
    kit::SessionOptions o;
    o.program = kit::probe_program();
    o.transport = transport;
    o.pty_raw = transport == Transport::PTY;
    o.screen = terminal;
    o.replies = replies;
    o.env = {std::string("VTX_CHARSET=") + charset};
    return o;
}

// Streamed into assertions, which evaluate it only on failure, so it shows the screen as it stood
// then.
std::string diagnosis(BbsSession &s) {
    return "screen:\n" + s.screen().dump() + "stderr: " + s.stderr_text();
}

// The box of the probe's screen reads right, whatever the terminal decodes.
void expect_box_drawn(BbsSession &s) {
    EXPECT_EQ("\u2554" + repeated("\u2550", 78) + "\u2557", s.screen().row(0)) << diagnosis(s);
    EXPECT_NE(std::string::npos, s.screen().row(4).find("glyphs: \u2666 \u25BA \u2591\u2592\u2593\u2588"))
        << s.screen().row(4);
}

struct ProbeCase {
    const char *name;
    const char *charset;
    Encoding terminal;
    bool board_converts;
    Replies replies;
    Transport transport;
    bool utf8_chosen;
    bool board_decodes_utf8 = false;   // a board that decodes UTF-8 for a CP437 caller
};

const ProbeCase CASES[] = {
    {"Cp437TerminalAnswers", "auto", Encoding::CP437, false, Replies::WHOLE, Transport::TELNET, false},
    {"Utf8TerminalAnswers", "auto", Encoding::UTF8, false, Replies::WHOLE, Transport::TELNET, true},
    {"Utf8TerminalAnswersSplit", "auto", Encoding::UTF8, false, Replies::SPLIT, Transport::TELNET, true},
    {"Utf8TerminalOverStdio", "auto", Encoding::UTF8, false, Replies::WHOLE, Transport::PTY, true},
    {"BoardConvertsForAUtf8Terminal", "auto", Encoding::UTF8, true, Replies::WHOLE, Transport::TELNET, false},
    {"Utf8Setting", "utf8", Encoding::UTF8, false, Replies::NONE, Transport::TELNET, true},
    {"BoardDecodesUtf8ForACp437Terminal", "auto", Encoding::CP437, false, Replies::WHOLE, Transport::TELNET,
     true, true},
};

// GoogleTest finds this by argument type, so it must stay in ProbeCase's namespace; failures then
// print the case's name instead of its raw bytes.
void PrintTo(const ProbeCase &c, std::ostream *out) { *out << c.name; }

class CharsetProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(CharsetProbe, TheTerminalsOwnAnswerChoosesAndTheScreenReadsRight) {
    const ProbeCase &c = GetParam();
    kit::SessionOptions o = probe_session(c.charset, c.terminal, c.replies, c.transport);
    o.board_converts = c.board_converts;
    o.board_decodes_utf8 = c.board_decodes_utf8;
    BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ", 5000)) << diagnosis(s);
    const std::string &sent = s.transcript();
    bool asked = std::string(c.charset) == "auto";
    EXPECT_EQ(asked, sent.compare(0, PROBE.size() + PROBE_ERASE.size(), PROBE + PROBE_ERASE) == 0);
    EXPECT_EQ(c.utf8_chosen, sent.find(BOX_UTF8) != std::string::npos);
    EXPECT_EQ(!c.utf8_chosen, sent.find(BOX_CP437) != std::string::npos);
    expect_box_drawn(s);
    // Only a probe on a telnet socket asks for character mode, and nothing else is sent as
    // telnet: the kit's answers (DO ECHO, DO SGA, and WONT SGA refusing) get no reply.
    std::vector<std::string> asked_for;
    if (asked && c.transport == Transport::TELNET)
        asked_for = {CHARACTER_MODE.substr(1, 2), CHARACTER_MODE.substr(4, 2),
                     CHARACTER_MODE.substr(7, 2), CHARACTER_MODE.substr(10, 2)};
    EXPECT_EQ(asked_for, s.telnet().commands());
    ASSERT_EQ(0, s.send("q"));
    EXPECT_EQ(0, s.wait_for_exit(3000)) << diagnosis(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, CharsetProbe, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<ProbeCase> &row) {
                             return row.param.name;
                         });

TEST(CharsetProbeBounds, ATerminalThatNeverAnswersGetsCp437AfterAboutASecond) {
    BbsSession s(probe_session("auto", Encoding::CP437, Replies::NONE));
    auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_output(PROBE, 0, 3000)) << diagnosis(s);
    auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ", 5000)) << diagnosis(s);
    long waited = (long)std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - asked).count();
    long started = (long)std::chrono::duration_cast<std::chrono::milliseconds>(asked - begun).count();
    // The lower bound counts from before the start, because the test may notice the request some
    // time after it was sent and waited alone could read short. The upper bound leaves start-up
    // time out.
    EXPECT_GE(waited + started, 900);
    EXPECT_LT(waited, 2500);
    EXPECT_NE(std::string::npos, s.transcript().find(BOX_CP437));
    expect_box_drawn(s);
    ASSERT_EQ(0, s.send("q"));
    EXPECT_EQ(0, s.wait_for_exit(3000)) << diagnosis(s);
}

TEST(CharsetProbeBounds, TheDefaultSendsNoRequest) {
    kit::SessionOptions o = probe_session("", Encoding::CP437, Replies::NONE);
    o.env.clear();
    BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ", 5000)) << diagnosis(s);
    // no request, so nothing to wait for: the program's own screen comes first
    EXPECT_EQ(std::string::npos, s.transcript().find("\x1b[6n"));
    EXPECT_TRUE(s.telnet().commands().empty());
    EXPECT_EQ(0, s.transcript().compare(0, 4, "\x1b[2J"));
    ASSERT_EQ(0, s.send("q"));
    EXPECT_EQ(0, s.wait_for_exit(3000));
}

// What the probe drew is gone before the program's own first byte, on either kind of
// terminal (libvterm, as a UTF-8 terminal, keeps the zero-width character in the cell it
// lands on); the board's text above stays.
TEST(CharsetProbeBounds, WhatTheProbeDrewIsErased) {
    const struct {
        Encoding terminal;
        const char *drawn;    // what the probe's three bytes leave in columns 0-2
    } cases[] = {
        {Encoding::CP437, "\u2229\u2557\u2510"},   // EF BB BF as glyphs
        {Encoding::UTF8, "\uFEFF  "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drawn);
        BbsSession s(probe_session("auto", c.terminal, Replies::WHOLE));
        ASSERT_EQ(0, s.start());
        ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ", 5000)) << diagnosis(s);
        // The replay below stops at the end of the erase, so the program's own screen clearing
        // can't hide leftovers.
        size_t end = s.transcript().find(PROBE_ERASE);
        ASSERT_NE(std::string::npos, end);
        kit::Screen before(c.terminal);
        before.feed("Loading door...\r\n");
        before.feed(PROBE);
        // Shows that the probe did leave something, without which the checks for an empty row
        // would prove nothing.
        EXPECT_EQ(c.drawn, before.text_at(0, 1, 3));
        before.feed(s.transcript().substr(PROBE.size(), end + PROBE_ERASE.size() - PROBE.size()));
        EXPECT_EQ("Loading door...", before.row(0));
        EXPECT_EQ("", before.row(1));
        EXPECT_EQ(0, before.cursor_column());
        EXPECT_EQ(0, before.scrolled_lines());
        ASSERT_EQ(0, s.send("q"));
        EXPECT_EQ(0, s.wait_for_exit(3000));
    }
}

TEST(CharsetProbeBounds, AHangUpDuringTheProbeIsCarrierLoss) {
    BbsSession s(probe_session("auto", Encoding::UTF8, Replies::NONE));
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_output(PROBE, 0, 3000)) << diagnosis(s);
    s.hang_up();
    EXPECT_EQ(PROBE_NO_CARRIER, s.wait_for_exit(3000)) << diagnosis(s);
    // 900 ms in microseconds, less than the second or so an unanswered probe waits, so the exit
    // has to come from the hang-up and not from the wait running out.
    EXPECT_LT(s.hangup_to_exit_us(), 900 * 1000L);
}

// A telnet line handed over without negotiation, with the system's telnet client at the
// caller's end: in line mode it would echo the terminal's answers ("^[[4;1R") and send them
// only after an Enter. Asked for character mode, it sends them, and keys, at once.
TEST(CharsetTelnetLine, AClientNobodyNegotiatedWithAnswersInCharacterMode) {
    kit::SessionOptions o = probe_session("auto", Encoding::UTF8, Replies::WHOLE);
    o.telnet_client = true;
    BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ", 5000)) << diagnosis(s);
    EXPECT_EQ(std::string::npos, s.transcript().find("^[[")) << s.transcript();
    EXPECT_NE(std::string::npos, s.transcript().find(BOX_UTF8));
    expect_box_drawn(s);
    ASSERT_EQ(0, s.send("q"));   // no Enter
    EXPECT_EQ(0, s.wait_for_exit(3000)) << diagnosis(s);
}

// Keys typed before the terminal answered stay keys; a UTF-8 character is one key.
TEST(CharsetKeys, TypedCharactersReachTheGameAsCodePageBytes) {
    kit::SessionOptions o = probe_session("auto", Encoding::UTF8, Replies::WHOLE);
    o.env.push_back("PROBE_MODE=line");
    BbsSession s(o);
    ASSERT_EQ(0, s.start());
    // Sent without waiting for a prompt, so these keys may arrive ahead of the terminal's answers.
    // In CP437 the line is 82 74 82.
    ASSERT_EQ(0, s.send("\u00e9t\u00e9\r"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "line> ", 5000)) << diagnosis(s);
    // The euro sign has no place in CP437 and is dropped, leaving C4 for the line character and 81
    // for the u with diaeresis.
    ASSERT_EQ(0, s.send("\u2500\u20ac\u00fc\r"));
    ASSERT_TRUE(s.wait_until([&] { return s.screen().contains("HEX[C4 81]"); }, 3000)) << diagnosis(s);
    EXPECT_TRUE(s.screen().contains("LINE[\u00e9t\u00e9] HEX[82 74 82]")) << diagnosis(s);
    EXPECT_TRUE(s.screen().contains("LINE[\u2500\u00fc] HEX[C4 81]")) << diagnosis(s);
    ASSERT_EQ(0, s.send(".\r"));
    ASSERT_TRUE(s.wait_for_row(PROMPT_ROW, "probe> ", 3000)) << diagnosis(s);
    ASSERT_EQ(0, s.send("q"));
    EXPECT_EQ(0, s.wait_for_exit(3000));
}

}  // namespace
