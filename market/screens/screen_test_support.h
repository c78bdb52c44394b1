// Shared set-up of the screen tests: a clean caller record and market, an in-memory door
// session, and the caller's 80x24 screen rebuilt from everything the game sent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/market_file.h"
#include "door/door_test_io.h"
#include "market/screens/player_profile.h"
#include "market/screens/screen_state.h"
#include "market/screens/session_state.h"
#include "market/terminal/terminal.h"
#include "tests/kit/screen.h"

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = Player{};
        edit_player = Player{};
        market = Market{};
        short_column = 0;
        current_company = 0;
    }
    void TearDown() override { door_test_end(); }

    // A session whose caller types keys and then hangs up.
    void begin(const std::string &keys = "", int mode = 0) {
        player.graphics_mode = (int16_t)mode;
        door_test_begin(keys);
    }

    // The screen as the caller sees it after everything sent so far.
    const kit::Screen &screen() {
        screen_.reset();
        screen_.feed(door_test_output());
        return screen_;
    }

    // One company: symbol, units issued per kind and one price for all ten days per kind.
    static void set_company(int i, const char *symbol, const int32_t (&total)[KIND_COUNT],
                            const int16_t (&price)[KIND_COUNT]) {
        Company &c = market.companies[i];
        std::memset(c.symbol, 0, SYMBOL_SIZE);
        std::memcpy(c.symbol, symbol, strnlen(symbol, SYMBOL_SIZE - 1));
        for (int k = 0; k < KIND_COUNT; k++) {
            c.total[k] = total[k];
            c.available[k] = total[k];
            for (int d = 0; d < PRICE_DAYS; d++) c.price[k][d] = price[k];
        }
    }

private:
    kit::Screen screen_;
};

// Repeats text n times.
inline std::string repeat(const std::string &text, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += text;
    return out;
}
