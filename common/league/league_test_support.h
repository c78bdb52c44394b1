// Helpers for the league's tests: a coordinator's keys, signed days made from a market, and a
// board (a game directory with league.cfg, the coordinator's public key and an inbox).
#pragma once

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/default_market.h"
#include "common/league/league_config.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_keys.h"
#include "common/market_file.h"
#include "common/test_support.h"

struct LeagueKeys {
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
    LeagueKeys() { EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key)); }
};

inline const LeagueKeys &test_coordinator() {
    static LeagueKeys keys;
    return keys;
}

constexpr char TEST_LEAGUE[] = "Test League";
constexpr char TEST_TAG[] = "alpha";

inline void league_set_text(char *field, int width, const char *text) {
    memset(field, 0, (size_t)width);
    memcpy(field, text, strlen(text));
}

// The date of the index-th day of 2027 (1: Jan 01 2027).
inline std::string league_test_date(int index) {
    static const char MONTHS[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int LENGTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (month < 11 && index > LENGTH[month])
        index -= LENGTH[month++];
    char date[DATE_SIZE];
    snprintf(date, sizeof date, "%s %02d 2027", MONTHS[month], index);
    return date;
}

// The date of day n of a season: seasons are 60 days apart.
inline std::string league_test_day_date(int season, int n) {
    return league_test_date(60 * (season - 1) + n);
}

// Day n of a season: the built-in market with its prices moved by n, so each day's market
// is told apart, dated league_test_day_date, sequence n + 100 (season - 1) (or as given).
inline LeagueDay league_test_day(int season, int n, int64_t sequence = 0,
                                 const char *league = TEST_LEAGUE) {
    Market saved = market;
    set_default_market();
    LeagueDay day;
    memset(&day, 0, sizeof day);
    league_set_text(day.league, LEAGUE_NAME_SIZE, league);
    day.season = season;
    day.day = n;
    day.sequence = sequence > 0 ? sequence : n + 100 * (season - 1);
    league_set_text(day.date, DATE_SIZE, league_test_day_date(season, n).c_str());
    day.market = market;
    memcpy(day.market.last_update, day.date, DATE_SIZE);
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            if (day.market.companies[c].total[k] != 0)
                day.market.companies[c].price[k][0] =
                    (int16_t)(day.market.companies[c].price[k][0] + n);
    market = saved;
    return day;
}

inline std::vector<unsigned char>
league_test_file(const LeagueDay &day, const LeagueSecretKey &key = test_coordinator().secret_key) {
    std::vector<unsigned char> bytes(LEAGUE_DAY_FILE_SIZE);
    EXPECT_EQ(LEAGUE_DAY_OK, league_day_encode(&day, &key, bytes.data()));
    return bytes;
}

inline std::string league_test_name(int season, int n, const char *tag = TEST_TAG) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name(TEST_LEAGUE, tag, season, n, name);
    return name;
}

// The working directory made a board: league.cfg (inbox "inbox"), coordinator.pub, inbox/.
inline LeagueConfig league_test_board() {
    EXPECT_EQ(0, mkdir("inbox", 0700));
    EXPECT_EQ(LEAGUE_KEY_OK,
              league_write_public_key("coordinator.pub", &test_coordinator().public_key, "test"));
    std::string text = std::string("league ") + TEST_LEAGUE + "\nboard " + TEST_TAG +
                       "\ncoordinator coordinator.pub\ninbox inbox\n";
    put_file("league.cfg", std::vector<unsigned char>(text.begin(), text.end()));
    LeagueConfig config;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    EXPECT_EQ(LEAGUE_CONFIG_OK, league_config_read(&config, error)) << error;
    return config;
}

inline void league_test_deliver(const std::string &name, const std::vector<unsigned char> &bytes) {
    put_file(("inbox/" + name).c_str(), bytes);
}

// The marketctl built beside the running test binary.
inline std::string marketctl_path() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "marketctl";
    self[n] = '\0';
    std::string path = self;
    return path.substr(0, path.rfind('/')) + "/marketctl";
}

// The sysop's import, the real program, started in the working directory; its process.
inline pid_t start_marketctl_import(const std::string &program) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), "league", "import", (char *)nullptr);
        _exit(127);
    }
    return pid;
}
