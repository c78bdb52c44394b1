// Shared set-up of the editor's tests: a fresh working directory, the built-in market, a
// caller, player records on file, an in-memory door session and the caller's 80x24 screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/market_file.h"
#include "common/patient_open.h"
#include "common/player_file.h"
#include "door/door_test_io.h"
#include "market/editor/editor_menus.h"
#include "market/screens/player_profile.h"
#include "market/screens/screen_state.h"
#include "market/screens/session_state.h"
#include "market/session/session_test_support.h"
#include "market/terminal/terminal.h"
#include "tests/kit/screen.h"

// The bytes a caller's terminal sends for the paging keys.
#define KEY_PGDN "\x1b[6~"
#define KEY_PGUP "\x1b[5~"
#define KEY_END  "\x1b[F"

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_session_state("SYSOP");
        edit_player = Player{};
        short_column = 0;
        current_company = 0;
        editor_selected_company = 0;
        editor_current_company = 0;
        patient_open_tries = 1;
        std::strcpy(player.name, "SYSOP");
        player.cash = 999;
        player_loaded = 1;
    }
    void TearDown() override {
        door_test_end();
        patient_open_tries = PATIENT_OPEN_TRIES;
    }

    // A session whose caller types keys and then hangs up.
    void begin(const std::string &keys) { door_test_begin(keys); }

    // The screen as the caller sees it after everything sent so far.
    const kit::Screen &screen() {
        screen_.reset();
        screen_.feed(door_test_output());
        return screen_;
    }

    // Three stored players other than the caller, each with its own cash.
    static std::vector<Player> three_players() {
        std::vector<Player> players = {make_player("ALICE", 100), make_player("BOB", 200),
                                       make_player("CAROL", 300)};
        for (size_t i = 0; i < players.size(); i++) players[i].cash = (int32_t)(100 * (i + 1));
        return players;
    }

    SessionWorkDir dir_;

private:
    kit::Screen screen_;
};

// The end of the session, as death tests see it: what the caller saw goes to standard error
// when the process exits, so the message can be matched.
inline void editor_dump_output_at_exit() {
    std::string out = door_test_output();
    std::fwrite(out.data(), 1, out.size(), stderr);
}

#define EXPECT_SESSION_ENDS(statement, message)                                     \
    EXPECT_EXIT(                                                                    \
        {                                                                           \
            std::atexit(editor_dump_output_at_exit);                                \
            statement;                                                              \
            std::fputs("returned to the caller", stderr);                           \
            std::_Exit(3);                                                          \
        },                                                                          \
        ::testing::ExitedWithCode(0), message)

// Repeats text n times.
inline std::string repeat_text(const std::string &text, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += text;
    return out;
}
