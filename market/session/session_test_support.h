// Helpers for the session's unit tests: a fresh working directory per test, whole files,
// and player records on file.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/default_market.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/records.h"
#include "market/session/session.h"

// A fresh temporary directory as the working directory for the life of the object.
class SessionWorkDir {
public:
    SessionWorkDir() {
        if (getcwd(old_dir_, sizeof old_dir_) == nullptr)
            old_dir_[0] = '\0';
        const char *base = getenv("TMPDIR");
        snprintf(dir_, sizeof dir_, "%s/vtx-session-XXXXXX", base && *base ? base : "/tmp");
        if (mkdtemp(dir_) == nullptr || chdir(dir_) != 0)
            ADD_FAILURE() << "no temporary working directory";
    }
    ~SessionWorkDir() {
        if (old_dir_[0] && chdir(old_dir_) != 0)
            ADD_FAILURE() << "cannot return to " << old_dir_;
        nftw(dir_, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    SessionWorkDir(const SessionWorkDir &) = delete;
    SessionWorkDir &operator=(const SessionWorkDir &) = delete;

private:
    static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
        return remove(path);
    }
    char old_dir_[PATH_MAX];
    char dir_[PATH_MAX];
};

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

inline bool file_exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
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

inline void write_players(const std::vector<Player> &players) {
    int fd = open("market.plr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (const Player &p : players)
        ASSERT_EQ(PLAYER_FILE_SIZE, write_player(fd, &p));
    close(fd);
}

inline std::vector<Player> read_players() {
    std::vector<Player> players;
    int fd = open("market.plr", O_RDONLY);
    if (fd < 0)
        return players;
    Player p;
    while (read_player(fd, &p) == PLAYER_FILE_SIZE)
        players.push_back(p);
    close(fd);
    return players;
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
    editor_access = 0;
    password_attempts = 0;
    session_start = 0;
    market_loaded = 0;
    player_loaded = 0;
    set_default_market();
    memcpy(market.last_update, "Mar 05 2005", DATE_SIZE);
}
