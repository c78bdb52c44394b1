// Figures of the door layer, printed for the record: output writes per full-screen redraw,
// the time from a hang-up to the door's end, and from a key sent to its echo. Nothing here
// asserts on time; a check fails only when the probe does not do what is measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/kit/bbs_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fields not set here keep the defaults of the session kit, so the three tests differ in nothing
// but the transport and the keys they send.
kit::SessionOptions probe(kit::Transport transport) {
    kit::SessionOptions o;
    o.program = kit::probe_program();
    o.transport = transport;
    o.enter = kit::Enter::CRLF;
    return o;
}

const char *name_of(kit::Transport t) {
    return t == kit::Transport::TELNET ? "telnet" : t == kit::Transport::PTY ? "pty" : "pipes";
}

// The figures of the probe's last "REDRAW writes=w syscalls=c bytes=b" report.
bool redraw_figures(kit::Screen &screen, long *writes, long *syscalls, long *bytes) {
    int row = screen.find_row("REDRAW writes=");
    if (row < 0) return false;
    // sscanf returns the number of values it converted, so a report that is cut short gives less
    // than 3 and counts as no report. The outputs may then be partly filled and must not be used.
    return std::sscanf(screen.row(row).c_str(), "REDRAW writes=%ld syscalls=%ld bytes=%ld", writes, syscalls,
                       bytes) == 3;
}

TEST(DoorMeasure, WritesPerFullScreenRedraw) {
    for (kit::Transport t : {kit::Transport::TELNET, kit::Transport::PTY, kit::Transport::PIPES}) {
        kit::BbsSession s(probe(t));
        ASSERT_EQ(0, s.start());
        ASSERT_TRUE(s.wait_for_row(23, "probe> ", 5000)) << s.screen().dump() << s.stderr_text();
        // The two counts keep the worst of the five redraws, while bytes is overwritten in each
        // round and ends as the size of the last one.
        long most_writes = 0, most_syscalls = 0, bytes = 0;
        for (int i = 0; i < 5; i++) {
            // The mark is taken before the key goes out, so the report of an earlier redraw, still
            // in the transcript, cannot satisfy the wait.
            size_t mark = s.transcript().size();
            ASSERT_EQ(0, s.send("r"));
            ASSERT_TRUE(s.wait_for_output("REDRAW writes=", mark, 3000)) << s.screen().dump();
            // The prompt must be back before the screen is read for the figures.
            ASSERT_TRUE(s.wait_for_row(23, "probe> ", 3000));
            long writes, syscalls;
            ASSERT_TRUE(redraw_figures(s.screen(), &writes, &syscalls, &bytes)) << s.screen().dump();
            most_writes = std::max(most_writes, writes);
            most_syscalls = std::max(most_syscalls, syscalls);
        }
        std::printf("[ figures  ] %-6s full redraw: %ld bytes; at most %ld write() calls by the door "
                    "library's count, %ld output system calls seen\n",
                    name_of(t), bytes, most_writes, most_syscalls);
        // The key carries the transport, as in "telnet_redraw_syscalls", so that the three loop
        // rounds do not overwrite one another's property.
        RecordProperty(std::string(name_of(t)) + "_redraw_syscalls", (int)most_syscalls);
        ASSERT_EQ(0, s.send("q"));
        EXPECT_EQ(0, s.wait_for_exit(3000));
    }
}

TEST(DoorMeasure, HangUpToExit) {
    for (kit::Transport t : {kit::Transport::TELNET, kit::Transport::PTY, kit::Transport::PIPES}) {
        std::vector<long> times;
        for (int i = 0; i < 5; i++) {
            // A hang-up ends the door, so each of the five samples needs a session of its own.
            kit::BbsSession s(probe(t));
            ASSERT_EQ(0, s.start());
            ASSERT_TRUE(s.wait_for_row(23, "probe> ", 5000)) << s.screen().dump() << s.stderr_text();
            s.hang_up();
            // The probe reports a hang-up with exit code 11, whereas leaving with "q" gives 0. Any
            // other code means that something else than the hang-up was timed.
            EXPECT_EQ(11, s.wait_for_exit(3000)) << s.stderr_text();
            times.push_back(s.hangup_to_exit_us());
        }
        // With five sorted samples, index 5 / 2 = 2 is the true median.
        std::sort(times.begin(), times.end());
        std::printf("[ figures  ] %-6s hang-up at the prompt to exit: min %ld us, median %ld us, max %ld us\n",
                    name_of(t), times.front(), times[times.size() / 2], times.back());
    }
}

TEST(DoorMeasure, KeyToEcho) {
    for (kit::Transport t : {kit::Transport::TELNET, kit::Transport::PTY, kit::Transport::PIPES}) {
        kit::BbsSession s(probe(t));
        ASSERT_EQ(0, s.start());
        ASSERT_TRUE(s.wait_for_row(23, "probe> ", 5000)) << s.screen().dump() << s.stderr_text();
        // "l" takes the probe from its command prompt to line input, where letters are echoed
        // instead of being run as commands.
        ASSERT_EQ(0, s.send("l"));
        ASSERT_TRUE(s.wait_for_row(23, "line> ", 3000));
        s.settle(100);
        std::vector<double> micros;
        for (int i = 0; i < 40; i++) {
            // The letters run from a to z and start again, so key 26 is "a" once more. The mark
            // keeps the echo of the first "a" from being taken for the second.
            std::string key(1, (char)('a' + i % 26));
            size_t mark = s.transcript().size();
            // The clock starts before the send, so the figure includes the send call and the time
            // the test needs to notice the echo.
            Clock::time_point sent = Clock::now();
            ASSERT_EQ(0, s.send(key));
            ASSERT_TRUE(s.wait_for_output(key, mark, 3000)) << "key " << i;
            micros.push_back(
                (double)std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count());
        }
        // Of 40 sorted samples, index 20 is the upper of the two middle ones; they are not
        // averaged.
        std::sort(micros.begin(), micros.end());
        std::printf("[ figures  ] %-6s key to echo: min %.0f us, median %.0f us, max %.0f us\n", name_of(t),
                    micros.front(), micros[micros.size() / 2], micros.back());
        s.hang_up();
        s.wait_for_exit(3000);
    }
}

}  // namespace
