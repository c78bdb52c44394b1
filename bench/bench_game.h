// A game directory laid out for the benchmarks: market.dat and a large market.plr.
#pragma once

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "common/default_market.h"
#include "common/market_file.h"
#include "common/player_block.h"
#include "common/player_file.h"
#include "common/records.h"

// In the working directory: market.dat dated `market_date` and `players` generated players
// seen on `seen`, the units they hold taken from the market; no journal, no bulletin. The
// global `market` is left holding the market as saved. True when both files were written.
inline bool bench_lay_out_game(const std::string &market_date, const std::string &seen,
                               int players) {
    set_default_market();
    memcpy(market.last_update, market_date.c_str(), DATE_SIZE);
    int fd = open("market.plr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    std::vector<unsigned char> block;
    unsigned char image[PLAYER_FILE_SIZE];
    bool ok = true;
    for (int i = 0; i < players && ok; i++) {
        Player p;
        memset(&p, 0, sizeof p);
        player_name(p.name, i);
        memcpy(p.last_played, seen.c_str(), DATE_SIZE);
        memcpy(p.last_traded, NEVER_DATE, DATE_SIZE);
        p.cash = 200000;
        p.net_worth = 3000 + i;
        for (int c = 0; c < COMPANY_COUNT; c++) {
            int held = market.companies[c].total[COMMON] > 0 ? (i + c) % 3 : 0;
            p.holdings[c].held[COMMON] = held;
            market.companies[c].available[COMMON] -= held;
        }
        player_encode(&p, image);
        block.insert(block.end(), image, image + PLAYER_FILE_SIZE);
        if (block.size() + PLAYER_FILE_SIZE > (size_t)PLAYER_BLOCK_SIZE || i == players - 1) {
            ok = write(fd, block.data(), block.size()) == (ssize_t)block.size();
            block.clear();
        }
    }
    if (close(fd) != 0 || !ok)
        return false;
    unlink("market.jnl");
    unlink("market.bul");
    return write_stock_data() == 0;
}
