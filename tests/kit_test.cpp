// Checks of the test kit itself, with plain shell scripts as the "door".
#include <gtest/gtest.h>

#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/kit/bbs_session.h"
#include "tests/kit/cp437.h"
#include "tests/kit/drop_file.h"
#include "tests/kit/paths.h"
#include "tests/kit/screen.h"
#include "tests/kit/telnet.h"

namespace {

std::string glyph(unsigned char b) {
    std::string out;
    kit::utf8_append(out, kit::cp437_code_point(b));
    return out;
}

// The end mark closes a line rather than parting two, so "a\r\nb\r\n" gives two entries and no
// empty third; a last line without the mark still counts.
std::vector<std::string> split_lines(const std::string &text, const std::string &end) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t next = text.find(end, at);
        if (next == std::string::npos) next = text.size();
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
    return lines;
}

// iconv gives a second opinion on the table. Only 0x80 and up are compared, because the system's
// code page keeps the low bytes as control characters, not glyphs.
TEST(Cp437, HighHalfMatchesTheSystemCodePage) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE((iconv_t)-1, cd);
    for (int b = 0x80; b <= 0xFF; b++) {
        char in[1] = {(char)b};
        char out[8] = {0};
        char *ip = in, *op = out;
        size_t il = 1, ol = sizeof out;
        ASSERT_NE((size_t)-1, iconv(cd, &ip, &il, &op, &ol)) << b;
        // iconv lowers ol by the bytes it wrote, so sizeof out - ol is the length of the UTF-8
        // text.
        EXPECT_EQ(std::string(out, sizeof out - ol), glyph((unsigned char)b)) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Cp437, LowGlyphsAreDrawnAndControlsAreKept) {
    EXPECT_EQ("\u2666", glyph(0x04));
    EXPECT_EQ("\u25BA", glyph(0x10));
    EXPECT_EQ("\u2500", glyph(0xC4));
    EXPECT_EQ("\u00A0", glyph(0xFF));
    EXPECT_EQ(std::string("a\r\n\x1b[1m\b\t\x07") + "\u2666\u25BA\u2302",
              kit::cp437_to_terminal(std::string("a\r\n\x1b[1m\b\t\x07\x04\x10\x7f", 13)));
    // The explicit length carries the text past its NUL, which is dropped; the form feed turns
    // into clear screen and cursor home.
    EXPECT_EQ("x\x1b[2J\x1b[Hy", kit::cp437_to_terminal(std::string("x\x0c\0y", 4)));
}

TEST(Screen, PlacesTextWithAttributesAndCursor) {
    kit::Screen s;
    // Escape sequences count from 1 and the kit from 0: 2;5H is row 1, column 4. A and B take
    // columns 4 and 5, the blank 6 and C 7, which leaves the cursor at 8.
    s.feed("\x1b[2;5H\x1b[1;33;44mAB\x1b[0m C");
    EXPECT_EQ("    AB C", s.row(1));
    EXPECT_EQ(80u, s.row(1, true).size());
    kit::Cell a = s.cell(4, 1);
    EXPECT_EQ("A", a.glyph);
    EXPECT_TRUE(a.bold);
    // 33 gives colour 3 and 44 gives 4; bold stays an attribute and does not lift 3 to 11.
    EXPECT_EQ(3, a.fg);
    EXPECT_EQ(4, a.bg);
    kit::Cell c = s.cell(7, 1);
    EXPECT_FALSE(c.bold);
    EXPECT_EQ(-1, c.fg);
    EXPECT_EQ(-1, c.bg);
    EXPECT_EQ(8, s.cursor_column());
    EXPECT_EQ(1, s.cursor_row());
    EXPECT_EQ(1, s.find_row("AB C"));
    EXPECT_EQ(5, s.find_column(1, "B C"));
}

TEST(Screen, Cp437BytesShowAsTheirGlyphs) {
    kit::Screen s;
    // Byte 07 rings the bell and draws nothing, so the first row has five glyphs from six bytes.
    s.feed("\xC9\xCD\xBB\x04\x10\x07\x1b[2;1H\xB3x\xB3");
    EXPECT_EQ("\u2554\u2550\u2557\u2666\u25BA", s.row(0));
    EXPECT_EQ("\u2502x\u2502", s.row(1));
    EXPECT_EQ(1, s.bells());
    EXPECT_EQ("\u2557", s.cell(2, 0).glyph);
    EXPECT_EQ(1, s.find_column(1, "x"));
}

TEST(Screen, Utf8ModeTakesUtf8AndFormFeedClears) {
    kit::Screen u(kit::Encoding::UTF8);
    u.feed("\u2554\u2550x");
    EXPECT_EQ("\u2554\u2550x", u.row(0));
    kit::Screen s;
    s.feed("old\x0cnew");
    EXPECT_EQ("new", s.row(0));
    EXPECT_EQ(3, s.cursor_column());
}

TEST(Screen, ScrollsAtTheBottomAndCountsIt) {
    kit::Screen s;
    // 24;1H is the bottom row, 23 when counted from 0, so the line feed there pushes one line off
    // the top and moves "last" up to 22.
    s.feed("\x1b[24;1Hlast\r\nnext");
    EXPECT_EQ("last", s.row(22));
    EXPECT_EQ("next", s.row(23));
    EXPECT_EQ(1, s.scrolled_lines());
}

TEST(Telnet, EscapeDoublesEveryIac) {
    // The literals are split after \xff because a hex escape takes in the hex digits that follow
    // it, and b is one.
    EXPECT_EQ(std::string("a\xff\xff" "b\xff\xff\xff\xff"), kit::telnet_escape("a\xff" "b\xff\xff"));
}

TEST(Telnet, DecoderSplitsDataAndCommandsAcrossPieces) {
    kit::TelnetDecoder d;
    std::string replies;
    std::string data = d.feed("A\xff", &replies);
    data += d.feed("\xff" "B\xff\xfb", &replies);       // IAC IAC, then IAC WILL cut
    data += d.feed("\x01" "C\xff\xfd\x18", &replies);   // ... ECHO; IAC DO TTYPE
    // The length is given because the 00 would end a plain literal early. The FF FF inside the
    // message must not end it; FF F0 does.
    data += d.feed(std::string("\xff\xfa\x1f\x00\x50\xff\xff\xff\xf0" "D\xff\xf1", 12), &replies);  // SB NAWS, NOP
    EXPECT_EQ("A\xff" "BCD", data);
    ASSERT_EQ(4u, d.commands().size());
    EXPECT_EQ("\xfb\x01", d.commands()[0]);
    EXPECT_EQ("\xfd\x18", d.commands()[1]);
    EXPECT_EQ(std::string("\xfa\x1f\x00\x50\xff\xff\xff\xf0", 8), d.commands()[2]);
    EXPECT_EQ("\xf1", d.commands()[3]);
    EXPECT_EQ(0, d.stray_commands());
    EXPECT_EQ("\xff\xfd\x01\xff\xfc\x18", replies);   // DO ECHO, WONT TTYPE
    d.feed("\xff\xfb\x01", &replies);                  // asked again: answered once only
    // Two replies of three bytes each; neither the subnegotiation, NOP nor the second WILL ECHO
    // added one.
    EXPECT_EQ(6u, replies.size());
}

TEST(Telnet, AClientThatTellsItsSizeAnswersDoNawsWithIt) {
    kit::TelnetDecoder d;
    std::string replies;
    d.feed("\xff\xfd\x1f", &replies);
    EXPECT_EQ("\xff\xfc\x1f", replies);   // no window given: refused
    kit::TelnetDecoder sized;
    // 255 columns are 00 FF, and the FF goes out doubled; 50 rows are 00 32. Three bytes of WILL
    // NAWS and ten of the size message make 13.
    sized.set_window(255, 50);
    replies.clear();
    sized.feed("\xff\xfd\x1f", &replies);
    EXPECT_EQ(std::string("\xff\xfb\x1f\xff\xfa\x1f\x00\xff\xff\x00\x32\xff\xf0", 13), replies);
}

TEST(Telnet, UndoubledIacIsCountedAsStray) {
    kit::TelnetDecoder d(false);
    std::string replies;
    // The FF makes the decoder take "]" as a command code, so that bracket is missing from the
    // data.
    EXPECT_EQ("[", d.feed("[\xff]", &replies));
    EXPECT_EQ(1, d.stray_commands());
    EXPECT_TRUE(replies.empty());
}

TEST(DropFile, LinesCarryTheCallerWhereBoardsPutThem) {
    kit::Caller c;
    c.name = "Jane Q Trader";
    c.access_level = 55;
    c.minutes_left = 42;
    c.node = 12;
    kit::DropFileForm form;
    form.kind = kit::DropFileKind::DOOR32_SYS;
    form.handle = 7;
    std::vector<std::string> d32 = split_lines(kit::drop_file_text(form, c), "\r\n");
    ASSERT_EQ(11u, d32.size());
    EXPECT_EQ("2", d32[0]);
    EXPECT_EQ("7", d32[1]);
    EXPECT_EQ("Jane Q Trader", d32[5]);
    EXPECT_EQ("55", d32[7]);
    EXPECT_EQ("42", d32[8]);
    EXPECT_EQ("12", d32[10]);

    form.kind = kit::DropFileKind::DOOR_SYS;
    form.crlf = false;
    std::vector<std::string> ds = split_lines(kit::drop_file_text(form, c), "\n");
    ASSERT_EQ(52u, ds.size());
    EXPECT_EQ("COM1:", ds[0]);
    EXPECT_EQ("12", ds[3]);
    EXPECT_EQ("Jane Q Trader", ds[9]);
    EXPECT_EQ("55", ds[14]);
    EXPECT_EQ("2520", ds[17]);
    EXPECT_EQ("42", ds[18]);
    EXPECT_EQ("GR", ds[19]);

    form.kind = kit::DropFileKind::DORINFO_NODE;
    // Nodes from 10 on are letters: 10 is A, 11 is B, 12 is C.
    EXPECT_EQ("DORINFOC.DEF", kit::drop_file_name(form, c));
    std::vector<std::string> di = split_lines(kit::drop_file_text(form, c), "\n");
    ASSERT_EQ(13u, di.size());
    EXPECT_EQ("Jane", di[6]);
    EXPECT_EQ("Q Trader", di[7]);
    EXPECT_EQ("55", di[10]);
    EXPECT_EQ("42", di[11]);
    form.lower_case_name = true;
    form.kind = kit::DropFileKind::DORINFO1_DEF;
    EXPECT_EQ("dorinfo1.def", kit::drop_file_name(form, c));
}

// A shell script as the door program.
class KitSession : public ::testing::Test {
protected:
    kit::TempDir scripts{"vtxkit-script"};
    // Each call writes the same door.sh, so a test has one script at a time.
    std::string script(const std::string &body) {
        std::string path = scripts.file("door.sh");
        EXPECT_EQ(0, kit::write_file(path, "#!/bin/sh\n" + body));
        // write_file sets no execute bit, and the door is run as a program.
        chmod(path.c_str(), 0700);
        return path;
    }
};

TEST_F(KitSession, TelnetBoardLineHandsOverTheSocketAndTheDropFile) {
    kit::SessionOptions o;
    // The script takes the node as $1, the drop file's directory as $2 and the socket's descriptor
    // as $3, and first moves its input and output onto that socket.
    o.program = script(
        "eval \"exec 0<&$3 1>&$3\"\n"
        "printf 'node=%s\\r\\n' \"$1\"\n"
        "head -n 6 \"$2/DOOR32.SYS\" | tail -n 1\n"
        "printf 'ff[\\377\\377]\\r\\n'\n"
        "IFS= read -r line\n"
        "printf 'got=%s' \"$line\" | od -An -tx1 | tr -d '\\n'\n"
        "printf '\\r\\n'\n"
        "printf 'cwd=%s\\r\\n' \"$(pwd)\"\n"
        "exit 7\n");
    o.caller.node = 5;
    o.caller.name = "Kit Caller";
    o.enter = kit::Enter::CR;
    kit::BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("ff[", 3000)) << s.screen().dump();
    EXPECT_EQ("node=5", s.screen().row(0));
    EXPECT_EQ("Kit Caller", s.screen().row(1).substr(0, 10));
    EXPECT_EQ("ff[\u00A0]", s.screen().row(2));     // one 0xFF: sent doubled, received once
    EXPECT_EQ(0, s.telnet().stray_commands());
    // The script answers in hex, so the FF bytes do not pass through the decoder again on the way
    // back: 67 6f 74 3d is "got=", 61 is a and 62 is b.
    ASSERT_EQ(0, s.send(std::string("a\xff" "b\n")));
    ASSERT_TRUE(s.wait_for_text("cwd=", 3000)) << s.screen().dump();
    // The script reads the wire: a, 0xFF doubled by the kit, b.
    EXPECT_EQ(" 67 6f 74 3d 61 ff ff 62", s.screen().row(3));
    EXPECT_EQ("cwd=" + s.game_dir(), s.screen().row(4));
    EXPECT_EQ(7, s.wait_for_exit(3000));
    EXPECT_FALSE(s.exited_by_signal());
}

TEST_F(KitSession, PtyIsEightyByTwentyFourWithTheLocaleAsked) {
    kit::SessionOptions o;
    o.program = script("stty size\n[ -t 0 ] && echo tty\necho \"lang=$LANG\"\nread x\necho \"read=$x\"\n");
    o.transport = kit::Transport::PTY;
    o.command_line = kit::CommandLine::LOCAL;
    o.lang = "C.UTF-8";
    o.screen = kit::Encoding::UTF8;
    kit::BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("lang=C.UTF-8", 3000)) << s.screen().dump();
    EXPECT_EQ("24 80", s.screen().row(0));
    EXPECT_EQ("tty", s.screen().row(1));
    s.send_line("hello");
    // The read= prefix tells the script's own answer from a mere echo of the typed word.
    ASSERT_TRUE(s.wait_for_text("read=hello", 3000)) << s.screen().dump();
    EXPECT_EQ(0, s.wait_for_exit(3000));
}

TEST_F(KitSession, PtyHangUpSendsSighup) {
    kit::SessionOptions o;
    // The trap is set before "ready" is printed, so waiting for that word makes sure the hang-up
    // meets it. The sleeps are short because a shell runs a trap only after its current command
    // ends.
    o.program = script("trap 'exit 9' HUP\necho ready\nwhile :; do sleep 0.05; done\n");
    o.transport = kit::Transport::PTY;
    kit::BbsSession s(o);
    ASSERT_EQ(0, s.start());
    ASSERT_TRUE(s.wait_for_text("ready", 3000));
    s.hang_up();
    EXPECT_EQ(9, s.wait_for_exit(3000));
    EXPECT_GE(s.hangup_to_exit_us(), 0);
}

TEST_F(KitSession, PipesCarryStdioAndStderrIsKeptApart) {
    kit::SessionOptions o;
    o.program = script("echo oops >&2\nread x\necho \"in=$x\"\nread y || exit 4\n");
    o.transport = kit::Transport::PIPES;
    o.enter = kit::Enter::CRLF;   // the shell's read wants the LF
    kit::BbsSession s(o);
    ASSERT_EQ(0, s.start());
    s.send_line("abc");
    ASSERT_TRUE(s.wait_for_text("in=abc", 3000)) << s.screen().dump();
    // This ends the script's input: its second read fails and it leaves with 4.
    s.hang_up();
    EXPECT_EQ(4, s.wait_for_exit(3000));
    EXPECT_EQ("oops\n", s.stderr_text());
}

TEST_F(KitSession, FaketimeSetsTheProgramsClock) {
    kit::SessionOptions o;
    o.program = script("date '+%Y-%m-%d %H:%M'\n");
    o.transport = kit::Transport::PIPES;
    o.faketime = "@2026-12-01 23:59:00";
    o.env = {"TZ=UTC"};
    kit::BbsSession s(o);
    ASSERT_EQ(0, s.start());
    // The last digit of the minute is left out, so a time from 23:50 to 23:59 passes.
    ASSERT_TRUE(s.wait_for_text("2026-12-01 23:5", 3000)) << s.screen().dump();
    EXPECT_EQ(0, s.wait_for_exit(3000));
}

TEST_F(KitSession, TheSessionKillsWhatStillRuns) {
    kit::SessionOptions o;
    // Ignored signals stay ignored across exec, so HUP and TERM cannot end the sleep, and exec
    // keeps it under the pid that is checked later.
    o.program = script("trap '' HUP TERM\necho up\nexec sleep 30\n");
    o.transport = kit::Transport::PIPES;
    pid_t pid;
    {
        kit::BbsSession s(o);
        ASSERT_EQ(0, s.start());
        ASSERT_TRUE(s.wait_for_text("up", 3000));
        pid = s.pid();
        EXPECT_EQ(-1, s.wait_for_exit(100));
    }
    // Signal 0 only asks whether the pid exists. A killed child that nobody waited for would still
    // be found, so ESRCH shows that it was also reaped.
    EXPECT_EQ(-1, kill(pid, 0));
    EXPECT_EQ(ESRCH, errno);
}

TEST_F(KitSession, AProgramThatCannotRunEndsWith127) {
    kit::SessionOptions o;
    o.program = scripts.file("no-such-program");
    kit::BbsSession s(o);
    // Starting succeeds even so; the failure shows only in the exit status.
    ASSERT_EQ(0, s.start());
    EXPECT_EQ(127, s.wait_for_exit(3000));
}

}  // namespace
