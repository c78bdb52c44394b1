// Helpers for the session's unit tests: whole files, player records and session state; the
// working directory and player-file helpers come from the data library's test support.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/default_market.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/records.h"
#include "common/test_support.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/trading/shared_data.h"

// A fresh temporary directory as the working directory for the life of the object.
using SessionWorkDir = ScopedWorkDir;

inline std::string read_whole_file(const char *path) {
    std::string text;
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return text;
    int c;
    while ((c = fgetc(f)) != EOF)
        text.push_back((char)c);
    fclose(f);
    return text;
}

inline void write_whole_file(const char *path, const std::string &text) {
    FILE *f = fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A stored player with the given name and net worth, nothing held.
inline Player make_player(const char *name, int32_t net_worth) {
    Player p;
    memset(&p, 0, sizeof p);
    snprintf(p.name, NAME_SIZE, "%s", name);
    memcpy(p.last_played, "Mar 05 2005", DATE_SIZE);
    memcpy(p.last_traded, NEVER_DATE, DATE_SIZE);
    p.net_worth = net_worth;
    p.cash = 2000;
    return p;
}

inline void write_market_file(const Market &image) {
    int fd = open("market.dat", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(MARKET_FILE_SIZE, write_market(fd, &image));
    close(fd);
}

// Session state as start-up leaves it, for a caller of the given name.
inline void reset_session_state(const char *name) {
    set_default_config();
    memset(&player, 0, sizeof player);
    memset(caller_name, 0, sizeof caller_name);
    snprintf(caller_name, NAME_SIZE, "%s", name);
    memcpy(today, "Mar 05 2005", DATE_SIZE);
    memcpy(previous_update_date, "Mar 04 2005", DATE_SIZE);
    player_position = 0;
    starting_cash = 0;
    starting_worth = 0;
    editor_access = 0;
    password_attempts = 0;
    session_start = 0;
    market_loaded = 0;
    player_loaded = 0;
    set_default_market();
    memcpy(market.last_update, "Mar 05 2005", DATE_SIZE);
    shared_data_start();
    shared_data_note_player_file(-1);
}
