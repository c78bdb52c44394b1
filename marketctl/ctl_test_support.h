// Data files for the tool's tests: a balanced market and players in a fresh working
// directory, and the tool's commands run with their output captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/test_support.h"
#include "marketctl/commands.h"

namespace ctltest {

inline std::string today() {
    char date[DATE_SIZE];
    return today_string(date);
}

inline void set_field(char *field, int width, const std::string &text) {
    std::memset(field, 0, (size_t)width);
    std::memcpy(field, text.data(), text.size() < (size_t)width ? text.size() : (size_t)width - 1);
}

inline Player player(const std::string &name, const std::string &played, int32_t worth) {
    Player p;
    std::memset(&p, 0, sizeof p);
    set_field(p.name, NAME_SIZE, name);
    set_field(p.last_played, DATE_SIZE, played);
    set_field(p.last_traded, DATE_SIZE, played);
    p.net_worth = worth;
    p.cash = worth / 2;
    return p;
}

// The built-in market dated today, its available units what the players do not hold.
inline Market balanced_market(const std::vector<Player> &players) {
    set_default_market();
    Market image = market;
    set_field(image.last_update, DATE_SIZE, today());
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++) {
            int64_t held = 0;
            for (const Player &p : players)
                held += p.holdings[c].held[k] + (k == COMMON ? p.holdings[c].short_shares : 0);
            image.companies[c].available[k] = (int32_t)(image.companies[c].total[k] - held);
        }
    return image;
}

inline void write_market_file(const Market &image) {
    unsigned char bytes[MARKET_FILE_SIZE];
    market_encode(&image, bytes);
    put_file("market.dat", std::vector<unsigned char>(bytes, bytes + MARKET_FILE_SIZE));
}

inline Market read_market_file() {
    std::vector<unsigned char> bytes = file_bytes("market.dat");
    Market image;
    std::memset(&image, 0, sizeof image);
    if (bytes.size() >= (size_t)MARKET_FILE_SIZE)
        market_decode(bytes.data(), &image);
    return image;
}

// Runs a command; its exit status, and what it printed in *out.
inline int run(int (*command)(const CtlOptions &), const CtlOptions &options, std::string *out) {
    ::testing::internal::CaptureStdout();
    int rc = command(options);
    *out = ::testing::internal::GetCapturedStdout();
    return rc;
}

inline bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

}  // namespace ctltest
