// The board takes the coordinator's rankings: the newest kept, hostile files sorted out, the
// league bulletin exact and safe for a caller's terminal, a full disk and kills at any
// instant leaving every file whole.
#include "common/league/league_ranking_take.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "common/league/league_bulletin.h"
#include "common/league/league_files.h"
#include "common/league/league_import.h"
#include "common/league/league_ranking_test_support.h"

namespace {

std::vector<std::string> take_log;

void keep_line(const char *line) {
    take_log.push_back(line);
}

std::vector<std::string> names_in(const char *dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir);
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    return names;
}

std::string text_of(const char *path) {
    std::vector<unsigned char> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string bulletin(const LeagueRanking &r, bool ansi) {
    std::string text;
    league_bulletin_make(&r, ansi, &text);
    return text;
}

// A board with league.cfg, the coordinator's key and an inbox, in a fresh directory.
struct Board {
    ScopedWorkDir dir;
    LeagueConfig config = league_test_board();
    Board() { take_log.clear(); }

    void deliver(const LeagueRanking &r, const std::string &name = "") {
        league_test_deliver(name.empty() ? league_test_ranking_name(r.season, r.day) : name,
                            league_test_ranking_file(r));
    }
    void take() { league_ranking_take(&config, &test_coordinator().public_key, keep_line); }

    // The kept ranking's day (season * 1000 + day); 0 for none, -1 when unsound.
    int kept_day() {
        LeagueRanking kept;
        int rc = league_ranking_kept(&config, &test_coordinator().public_key, &kept);
        return rc == 0 ? kept.season * 1000 + kept.day : rc == -1 ? 0 : -1;
    }
};

// The golden bulletin of one day: the layout of the game's own top-ten bulletin, CR LF.
const char GOLDEN[] = "\r\n"
                      "\r\n"
                      "                                  Test League\r\n"
                      "                   L E A G U E   T O P   1 0   T Y C O O N S\r\n"
                      "\r\n"
                      "\r\n"
                      "                        Day 5 of season 1, Jan 05 2027\r\n"
                      "                41 players ranked in the league, 3 not verified\r\n"
                      "\r\n"
                      "      Rank  Board     Player Name                        Net Worth\r\n"
                      "     --------------------------------------------------------------\r\n"
                      "         1  beta      Ren\x82 Dubois                            90005\r\n"
                      "         2  alpha     ANN CARROLL                            85005\r\n"
                      "         3  gamma     Zed                                     2500\r\n"
                      "\r\n"
                      "                       The players of this board (alpha)\r\n"
                      "      Rank  Board     Player Name                        Net Worth\r\n"
                      "     --------------------------------------------------------------\r\n"
                      "         2  alpha     ANN CARROLL                            85005\r\n"
                      "        12  alpha     bob                                      -40\r\n"
                      "\r\n"
                      "                      Not verified, so not ranked (alpha)\r\n"
                      "     --------------------------------------------------------------\r\n"
                      "      CAROL\r\n"
                      "          a trade at a price never published (entry 77)\r\n";

// The ANSI form with its colours taken out and its line characters made dashes: the text
// form byte for byte.
std::string without_colour(const std::string &ansi) {
    std::string plain;
    for (size_t i = 0; i < ansi.size(); i++) {
        if (ansi[i] == '\x1b' && i + 1 < ansi.size() && ansi[i + 1] == '[') {
            size_t end = ansi.find('m', i);
            if (end == std::string::npos)
                return "an unended escape sequence";
            for (size_t j = i + 2; j < end; j++)
                if (!(ansi[j] >= '0' && ansi[j] <= '9') && ansi[j] != ';')
                    return "an escape sequence other than a colour";
            i = end;
        } else {
            plain += ansi[i] == '\xc4' ? '-' : ansi[i];
        }
    }
    return plain;
}

// Every line ended by CR LF, at most 79 columns, and no control byte but those line ends.
::testing::AssertionResult safe_text(const std::string &text) {
    size_t column = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            column = 0;
            i++;
        } else if (c < 0x20 || c == 0x7f) {
            return ::testing::AssertionFailure() << "control byte " << (int)c << " at " << i;
        } else if (++column > 79) {
            return ::testing::AssertionFailure() << "a line wider than 79 at " << i;
        }
    }
    if (column != 0)
        return ::testing::AssertionFailure() << "the last line has no CR LF";
    return ::testing::AssertionSuccess();
}

TEST(LeagueBulletin, TextIsExactAndTheAnsiFormSaysTheSame) {
    LeagueRanking r = league_test_ranking(1, 5);
    EXPECT_EQ(GOLDEN, bulletin(r, false));
    std::string ansi = bulletin(r, true);
    EXPECT_NE(std::string::npos, ansi.find("\xc4\xc4\xc4")) << "line characters";
    EXPECT_NE(std::string::npos, ansi.find("\x1b[1;32;40m")) << "colour";
    EXPECT_EQ(GOLDEN, without_colour(ansi));
}

// A name as a board may store it (an escape sequence, a bell, a line end, a form feed), and
// the longest fields: shown safely, within 79 columns, the reason broken at blanks.
TEST(LeagueBulletin, AHostileNameAndTheLongestFieldsStaySafe) {
    LeagueRanking r = league_test_ranking(1, 5);
    league_set_text(r.top[2].name, NAME_SIZE, "\x1b[2J\x1b]0;owned\x07\r\nX\x0c");
    r.board_players[1] = r.top[2];
    r.board_players[1].rank = 12;
    r.board_players[1].net_worth = -2147483647 - 1;
    memset(r.board_unverified[0].name, '\x1b', NAME_SIZE - 1);
    memset(r.board_unverified[0].reason, 'w', LEAGUE_REASON_SIZE - 1);
    r.board_unverified[0].serial = INT64_MAX;
    for (bool ansi : {false, true}) {
        std::string text = bulletin(r, ansi);
        std::string plain = ansi ? without_colour(text) : text;
        EXPECT_TRUE(safe_text(plain)) << ansi;
        EXPECT_NE(std::string::npos, plain.find("  [2J ]0;owned   X ")) << plain;
        EXPECT_NE(std::string::npos, plain.find("-2147483648")) << plain;
        EXPECT_NE(std::string::npos, plain.find(std::string(69, 'w') + "\r\n")) << plain;
        EXPECT_NE(std::string::npos,
                  plain.find("          wwwwwwwwww (entry 9223372036854775807)\r\n"))
            << plain;
    }
}

TEST(LeagueRankingTake, TheNewestIsKeptAndOlderOnesRemoved) {
    Board b;
    EXPECT_EQ(0, b.kept_day());
    b.deliver(league_test_ranking(1, 3));
    b.deliver(league_test_ranking(1, 2));
    b.deliver(league_test_ranking(1, 4));
    b.take();
    EXPECT_EQ(1004, b.kept_day());
    EXPECT_TRUE(names_in("inbox").empty());
    ASSERT_EQ(1u, take_log.size());
    EXPECT_EQ("ranking of day 4 of season 1 taken from test_league-alpha-s1-d4.vlr", take_log[0]);
    EXPECT_EQ(bulletin(league_test_ranking(1, 4), false), text_of(LEAGUE_BULLETIN_TEXT));
    EXPECT_EQ(bulletin(league_test_ranking(1, 4), true), text_of(LEAGUE_BULLETIN_ANSI));

    // An older day, the same day again: removed without a word, nothing rewritten.
    std::vector<unsigned char> kept = file_bytes("league/ranking.vlr");
    b.deliver(league_test_ranking(1, 1));
    b.deliver(league_test_ranking(1, 4), "TEST_LEAGUE-ALPHA-S1-D4.VLR");
    take_log.clear();
    b.take();
    EXPECT_TRUE(take_log.empty());
    EXPECT_TRUE(names_in("inbox").empty());
    EXPECT_EQ(kept, file_bytes("league/ranking.vlr"));

    // A new season's first day is newer than the last day of the old one.
    b.deliver(league_test_ranking(2, 1));
    b.take();
    EXPECT_EQ(2001, b.kept_day());
    EXPECT_EQ(bulletin(league_test_ranking(2, 1), false), text_of(LEAGUE_BULLETIN_TEXT));
}

// A board of many players sends rankings far beyond a day file's size; one beyond the
// ranking's own limit is not read at all.
TEST(LeagueRankingTake, ALargeBoardsRankingIsTakenAndOneBeyondTheLimitIsBad) {
    Board b;
    LeagueRanking r = league_test_ranking(1, 2);
    r.verified_count = 5000;
    for (int i = 0; i < 3000; i++)
        r.board_players.push_back(league_test_place(13 + i, TEST_TAG, "P", -41 - i));
    std::vector<unsigned char> bytes = league_test_ranking_file(r);
    ASSERT_GT(bytes.size(), (size_t)LEAGUE_FILE_LIMIT);
    league_test_deliver(league_test_ranking_name(1, 2), bytes);
    b.take();
    EXPECT_EQ(1002, b.kept_day());
    EXPECT_EQ(bulletin(r, false), text_of(LEAGUE_BULLETIN_TEXT));

    std::string huge = "inbox/" + league_test_ranking_name(1, 3);
    put_file(huge.c_str(), league_test_ranking_file(league_test_ranking(1, 3)));
    ASSERT_EQ(0, truncate(huge.c_str(), LEAGUE_RANKING_LIMIT + 1));   // sparse: no disk used
    take_log.clear();
    b.take();
    EXPECT_EQ(std::vector<std::string>{"bad test_league-alpha-s1-d3.vlr: larger than 64 MiB"},
              take_log);
    EXPECT_EQ(1002, b.kept_day());
}

struct Hostile {
    const char *what;
    std::function<void(Board *)> deliver;
    const char *folder;   // where it goes
    const char *line;     // the line for the log
};

TEST(LeagueRankingTake, HostileFilesAreSortedOutAndTheKeptOneStays) {
    const std::string day3 = league_test_ranking_name(1, 3);
    const Hostile cases[] = {
        {"signed by another key",
         [&](Board *) {
             LeagueKeys other;
             league_test_deliver(day3, league_test_ranking_file(league_test_ranking(1, 3),
                                                                other.secret_key));
         },
         LEAGUE_BAD_DIR, "bad test_league-alpha-s1-d3.vlr: not signed by the coordinator's key"},
        {"a flipped bit",
         [&](Board *) {
             std::vector<unsigned char> bytes = league_test_ranking_file(league_test_ranking(1, 3));
             bytes[200] ^= 4;
             league_test_deliver(day3, bytes);
         },
         LEAGUE_BAD_DIR, "bad test_league-alpha-s1-d3.vlr: not signed by the coordinator's key"},
        {"cut short",
         [&](Board *) {
             std::vector<unsigned char> bytes = league_test_ranking_file(league_test_ranking(1, 3));
             bytes.resize(bytes.size() - 1);
             league_test_deliver(day3, bytes);
         },
         LEAGUE_BAD_DIR, "bad test_league-alpha-s1-d3.vlr: damaged"},
        {"a name of another day", [&](Board *b) { b->deliver(league_test_ranking(1, 4), day3); },
         LEAGUE_BAD_DIR,
         "bad test_league-alpha-s1-d3.vlr: its name says day 3 of season 1, it holds day 4 of "
         "season 1"},
        {"a symbolic link",
         [&](Board *b) {
             b->deliver(league_test_ranking(1, 3), "elsewhere");
             ASSERT_EQ(0, symlink("elsewhere", ("inbox/" + day3).c_str()));
         },
         LEAGUE_BAD_DIR, "bad test_league-alpha-s1-d3.vlr: not a regular file"},
        {"another board's",
         [&](Board *) {
             league_test_deliver(day3, league_test_ranking_file(league_test_ranking(1, 3, "beta")));
         },
         LEAGUE_REFUSED_DIR,
         "refused test_league-alpha-s1-d3.vlr: another league's or board's ranking"},
        {"the coordinator's own copy",
         [&](Board *) {
             league_test_deliver(day3, league_test_ranking_file(league_test_ranking(1, 3, "all")));
         },
         LEAGUE_REFUSED_DIR,
         "refused test_league-alpha-s1-d3.vlr: another league's or board's ranking"},
        {"another league's",
         [&](Board *) {
             league_test_deliver(day3, league_test_ranking_file(
                                           league_test_ranking(1, 3, TEST_TAG, "Rival")));
         },
         LEAGUE_REFUSED_DIR,
         "refused test_league-alpha-s1-d3.vlr: another league's or board's ranking"},
        {"a later format version",
         [&](Board *) {
             std::vector<unsigned char> bytes = league_test_ranking_file(league_test_ranking(1, 3));
             bytes[8] = 2;
             league_test_deliver(day3, bytes);
         },
         LEAGUE_HELD_DIR, "held test_league-alpha-s1-d3.vlr: format version 2"},
    };
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.what);
        Board b;
        b.deliver(league_test_ranking(1, 2));
        b.take();
        std::vector<unsigned char> kept = file_bytes("league/ranking.vlr");
        std::vector<unsigned char> text = file_bytes(LEAGUE_BULLETIN_TEXT);
        take_log.clear();
        c.deliver(&b);
        b.take();
        EXPECT_EQ(kept, file_bytes("league/ranking.vlr"));
        EXPECT_EQ(text, file_bytes(LEAGUE_BULLETIN_TEXT));
        EXPECT_EQ(std::vector<std::string>{day3}, names_in(c.folder));
        ASSERT_EQ(1u, take_log.size());
        EXPECT_EQ(c.line, take_log[0]);
        EXPECT_EQ(1002, b.kept_day());
    }
}

// The session start and marketctl league import both take rankings: league_import does,
// with market.lck held, whether or not a day is there to apply.
TEST(LeagueRankingTake, TheImportTakesThem) {
    Board b;
    set_default_market();
    snprintf(market.last_update, DATE_SIZE, "Dec 31 2026");
    ASSERT_EQ(0, write_stock_data());
    b.deliver(league_test_ranking(1, 2));
    LeagueImportOptions options = {"Jan 01 2027", nullptr, 5000, -1, nullptr, nullptr, keep_line};
    LeagueImportSummary summary;
    EXPECT_EQ(LEAGUE_IMPORT_OK, league_import(&b.config, &options, &summary));
    EXPECT_EQ(1002, b.kept_day());
    EXPECT_STREQ("ranking kept: day 2 of season 1 (Jan 02 2027), 41 players ranked",
                 league_ranking_status(&b.config));
}

// A full disk (a file-size limit in a child): with no room at all, and with room for the
// text bulletin only. Each bulletin stays whole, old or new, the kept ranking stays, the
// file waits in the inbox, and the next take with room takes it.
TEST(LeagueRankingTake, AFullDiskLeavesTheOldBulletinWhole) {
    const std::string text3 = bulletin(league_test_ranking(1, 3), false);
    const std::string ansi3 = bulletin(league_test_ranking(1, 3), true);
    for (rlim_t limit : {(rlim_t)0, (rlim_t)text3.size()}) {
        SCOPED_TRACE(limit);
        Board b;
        b.deliver(league_test_ranking(1, 2));
        b.take();
        std::vector<unsigned char> kept = file_bytes("league/ranking.vlr");
        const std::string text2 = text_of(LEAGUE_BULLETIN_TEXT);
        const std::string ansi2 = text_of(LEAGUE_BULLETIN_ANSI);
        b.deliver(league_test_ranking(1, 3));
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit cap = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &cap);
            take_log.clear();
            b.take();
            bool logged = take_log.size() == 1 &&
                          take_log[0].find("test_league-alpha-s1-d3.vlr not taken: ") == 0;
            _exit(logged ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(kept, file_bytes("league/ranking.vlr"));
        EXPECT_EQ(limit == 0 ? text2 : text3, text_of(LEAGUE_BULLETIN_TEXT));
        EXPECT_EQ(ansi2, text_of(LEAGUE_BULLETIN_ANSI));
        EXPECT_EQ(1u, names_in("inbox").size());
        b.take();
        EXPECT_EQ(1003, b.kept_day());
        EXPECT_EQ(text3, text_of(LEAGUE_BULLETIN_TEXT));
        EXPECT_EQ(ansi3, text_of(LEAGUE_BULLETIN_ANSI));
    }
}

// Four imports race on one board while rankings of later and later days arrive, each
// killed at a random instant, a hundred times and more: the kept ranking never goes back a
// day, each bulletin is always a whole bulletin of some day, and once a take runs to its
// end the bulletins are the kept day's.
TEST(LeagueRankingTake, ImportsKilledAtAnyInstantLeaveEveryFileWhole) {
    Board b;
    set_default_market();
    snprintf(market.last_update, DATE_SIZE, "Dec 31 2026");
    ASSERT_EQ(0, write_stock_data());
    std::vector<std::string> texts(1), colours(1);
    const int DAYS = 300;
    for (int n = 1; n <= DAYS; n++) {
        texts.push_back(bulletin(league_test_ranking(1, n), false));
        colours.push_back(bulletin(league_test_ranking(1, n), true));
    }
    auto day_of = [](const std::vector<std::string> &list, const std::string &text) {
        for (size_t n = 1; n < list.size(); n++)
            if (list[n] == text)
                return (int)n;
        return text.empty() ? 0 : -1;
    };
    std::mt19937 random(20270102u);
    int kills = 0, last = 0;
    for (int round = 0; kills < 120 && round < DAYS; round++) {
        for (int n = round; n <= round + 2 && n <= DAYS; n++)
            if (n > 0)
                b.deliver(league_test_ranking(1, n));
        fflush(nullptr);
        pid_t pids[4];
        for (pid_t &pid : pids) {
            pid = fork();
            if (pid == 0) {
                LeagueImportOptions options = {"Jan 01 2027", nullptr, 5000,   -1,
                                               nullptr,       nullptr, nullptr};
                LeagueImportSummary summary;
                league_import(&b.config, &options, &summary);
                _exit(0);
            }
        }
        for (pid_t pid : pids) {
            usleep((useconds_t)(random() % 1500));
            kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            kills += WIFSIGNALED(status) ? 1 : 0;
        }
        int kept = b.kept_day();
        ASSERT_GE(kept, last) << "round " << round;
        last = kept;
        ASSERT_GE(day_of(texts, text_of(LEAGUE_BULLETIN_TEXT)), 0) << "round " << round;
        ASSERT_GE(day_of(colours, text_of(LEAGUE_BULLETIN_ANSI)), 0) << "round " << round;
    }
    b.take();
    int kept = b.kept_day();
    EXPECT_GT(kept, 1000);
    EXPECT_EQ(texts[(size_t)(kept - 1000)], text_of(LEAGUE_BULLETIN_TEXT));
    EXPECT_EQ(colours[(size_t)(kept - 1000)], text_of(LEAGUE_BULLETIN_ANSI));
    EXPECT_TRUE(names_in("inbox").empty());
    EXPECT_GE(kills, 120);
    RecordProperty("kills", kills);
}

}   // namespace
