// Shared set-up of the help tests: a clean caller record, an in-memory door session, and the
// caller's 80x24 screen as it stood at each "Press [ENTER]" pause.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/market_file.h"
#include "common/records.h"
#include "door/door_test_io.h"
#include "market/help/help.h"
#include "market/screens/session_state.h"
#include "tests/kit/screen.h"

constexpr const char *PAUSE_PROMPT = "Press [ENTER] to continue...";

// A session that ends (the caller's keys ran out) exits the test program with status 0, which
// would look like success: while a test runs, such an exit is turned into a failure.
inline bool &help_test_running() {
    static bool running = false;
    return running;
}

inline void fail_on_session_end() {
    if (!help_test_running()) return;
    std::fputs("\nThe session ended during a test: the caller ran out of keys\n", stderr);
    std::_Exit(1);
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) registered = std::atexit(fail_on_session_end) == 0;
        help_test_running() = true;
        player = Player{};
        market = Market{};
    }
    void TearDown() override {
        door_test_end();
        help_test_running() = false;
    }
    // For death tests, whose child is expected to end the session.
    static void allow_session_end() { help_test_running() = false; }

    // A session whose caller types keys and then hangs up.
    void begin(const std::string &keys, int mode = 0) {
        player.graphics_mode = (int16_t)mode;
        door_test_begin(keys);
    }

    // Everything sent so far, cut after each pause prompt: element k is what the caller had
    // received when the k-th pause began waiting.
    static std::vector<std::string> output_at_pauses() {
        std::string out = door_test_output();
        std::vector<std::string> cuts;
        const std::string prompt = PAUSE_PROMPT;
        for (size_t at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at + 1))
            cuts.push_back(out.substr(0, at + prompt.size()));
        return cuts;
    }

    // The caller's screen after the given bytes.
    const kit::Screen &screen_after(const std::string &bytes) {
        screen_.reset();
        screen_.feed(bytes);
        return screen_;
    }
    const kit::Screen &screen() { return screen_after(door_test_output()); }

private:
    kit::Screen screen_;
};

inline std::string repeat(const std::string &text, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += text;
    return out;
}
