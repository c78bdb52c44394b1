// league.cfg: the settings a board needs, and a clear line for every way it can be wrong.
#include "common/league/league_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(LeagueConfig, ReadsTheSettingsAndNamesTheLineOfEveryFault) {
    const struct {
        const char *text;
        const char *error;   // nullptr: read
    } cases[] = {
        {"league North Star\nboard ALPHA1\ncoordinator keys/c.pub\ninbox in\n", nullptr},
        {"# a board\n\n  league   North Star  \r\nboard a\r\ncoordinator /k\ninbox /in\noutbox "
         "/o\n",
         nullptr},
        {"league N\nboard a\ncoordinator k\ninbox i", nullptr},   // no line end at the end
        {"league N\nboard a\ncoordinator k\ninbx i\n", "league.cfg line 4: unknown setting 'inbx'"},
        {"league N\nleague M\n", "league.cfg line 2: 'league' given twice"},
        {"league N\nboard\n", "league.cfg line 2: 'board' needs a value"},
        {"league N\nboard a\ncoordinator k\n", "league.cfg: no 'inbox' line"},
        {"board a\ncoordinator k\ninbox i\n", "league.cfg: no 'league' line"},
        {"league N\nboard toolongtag\ncoordinator k\ninbox i\n",
         "league.cfg line 2: a board tag is 1 to 8 letters or digits"},
        {"league N\nboard a-b\ncoordinator k\ninbox i\n",
         "league.cfg line 2: a board tag is 1 to 8 letters or digits"},
        {"board a\nleague 0123456789012345678901234567890123\ncoordinator k\ninbox i\n",
         "league.cfg line 2: 'league' is too long"},
        {"league Caf\x82\nboard a\ncoordinator k\ninbox i\n",
         "league.cfg line 1: a league name is 1 to 31 printable characters"},
        {"league N\nboard a\x01\n", "league.cfg line 2: a control character"},
        {"league N\nboard a\ncoordinator k\ninbox i\nkey b.key\nstanding on\n", nullptr},
        {"league N\nboard a\ncoordinator k\ninbox i\nstanding off\n", nullptr},
        {"league N\nboard a\ncoordinator k\ninbox i\nstanding yes\n",
         "league.cfg line 5: 'standing' is on or off"},
    };
    for (const auto &c : cases) {
        LeagueConfig config;
        char error[LEAGUE_CONFIG_ERROR_SIZE] = "";
        // The length comes from strlen, so a row in this table cannot hold a NUL byte.
        int rc = league_config_parse(c.text, (int)strlen(c.text), &config, error);
        if (c.error == nullptr) {
            EXPECT_EQ(LEAGUE_CONFIG_OK, rc) << c.text << ": " << error;
        } else {
            EXPECT_EQ(LEAGUE_CONFIG_BAD, rc) << c.text;
            EXPECT_STREQ(c.error, error) << c.text;
        }
    }
}

// Both optional paths and standing are filled in, so every line league_config_text can write takes
// part.
TEST(LeagueConfig, WhatJoinWritesIsReadBackAsItWas) {
    LeagueConfig config;
    // The structs are compared as raw bytes at the end, so the unused bytes after each string have
    // to be zero here, as they are in a parsed config.
    memset(&config, 0, sizeof config);
    strcpy(config.league, "North Star");
    strcpy(config.tag, "ALPHA");
    strcpy(config.coordinator, "keys/coordinator.pub");
    strcpy(config.inbox, "/var/spool/in");
    strcpy(config.outbox, "/var/spool/out");
    strcpy(config.key, "keys/alpha.key");
    config.standing = 1;
    static char text[LEAGUE_CONFIG_TEXT_SIZE];
    int length = league_config_text(&config, text);
    LeagueConfig back;
    char error[LEAGUE_CONFIG_ERROR_SIZE] = "";
    // Parsing must succeed before the comparison, since a failed parse would leave `back` unset.
    ASSERT_EQ(LEAGUE_CONFIG_OK, league_config_parse(text, length, &back, error)) << error;
    EXPECT_EQ(0, memcmp(&config, &back, sizeof config));
}

// The absent setting and the word "off" must give the same 0. Neither text has a key line, so the
// key must come back as an empty string rather than leftover bytes.
TEST(LeagueConfig, StandingIsOffUnlessTurnedOn) {
    const char *texts[] = {"league N\nboard a\ncoordinator k\ninbox i\n",
                           "league N\nboard a\ncoordinator k\ninbox i\nstanding off\n"};
    for (const char *text : texts) {
        LeagueConfig config;
        char error[LEAGUE_CONFIG_ERROR_SIZE] = "";
        ASSERT_EQ(LEAGUE_CONFIG_OK, league_config_parse(text, (int)strlen(text), &config, error));
        EXPECT_EQ(0, config.standing);
        EXPECT_STREQ("", config.key);
    }
}
