// A clean game state and an in-memory door session for the trading tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "common/market_file.h"
#include "common/test_temp_dir.h"
#include "door/door_test_io.h"
#include "market/screens/screen_state.h"
#include "market/screens/session_state.h"

namespace trading_test {

// Company i trades every kind, 1000 issued and available, all prices 10.
inline Company *list_company(int i, const char *symbol) {
    Company *c = &market.companies[i];
    std::strcpy(c->symbol, symbol);
    std::strcpy(c->name, symbol);
    for (int k = 0; k < KIND_COUNT; k++) {
        c->total[k] = 1000;
        c->available[k] = 1000;
        c->price[k][0] = 10;
    }
    c->conversion_price = 10;
    return c;
}

inline size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Each test runs in a fresh empty directory (a session that ends may write the game's files
// there) with a zeroed market and player, today "Mar 05 2024", the player never traded.
class TradingSession : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = make_test_dir("vtx-trading-");
        ASSERT_FALSE(pattern.empty());
        directory_ = pattern;
        ASSERT_NE(nullptr, getcwd(home_, sizeof home_));
        ASSERT_EQ(0, chdir(directory_.c_str()));
        std::memset(&market, 0, sizeof market);
        std::memset(&player, 0, sizeof player);
        std::strcpy(market.last_update, "Mar 05 2024");
        std::strcpy(today, "Mar 05 2024");
        std::strcpy(player.name, "TEST PLAYER");
        std::strcpy(player.last_played, "Mar 01 2024");
        std::strcpy(player.last_traded, "Jan 01 1900");
        market_loaded = 0;
        player_loaded = 0;
        current_company = 0;
        short_column = 0;
    }

    void TearDown() override {
        door_test_end();
        ASSERT_EQ(0, chdir(home_));
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }

    std::string directory_;
    char home_[4096];
};

}  // namespace trading_test
