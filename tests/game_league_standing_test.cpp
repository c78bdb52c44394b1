// The league standing in the scoring summary, as a caller of a board in a league sees it:
// with `standing on` and a ranking that ranks the caller, one more line in the summary's
// style; with the setting off, or no sound ranking of the caller, exactly the bytes a
// session sends without it.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/league/league_keys.h"
#include "common/league/league_ranking_file.h"
#include "common/test_support.h"
#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

constexpr char LEAGUE[] = "Kit League";

RankingPlace place(int32_t rank, const char *name, int32_t worth) {
    RankingPlace p;
    memset(&p, 0, sizeof p);
    p.rank = rank;
    game::set_text(p.tag, LEAGUE_TAG_SIZE, "kit");
    game::set_text(p.name, NAME_SIZE, name);
    p.net_worth = worth;
    return p;
}

// A board of the Kit League holding ANNE ARBOR with $100000 and nothing else, and the
// coordinator's ranking of day 5 kept, ranking `ranked` (as the board stores the name, in
// another case and with a trailing blank) 3rd of 41.
struct Board {
    GameDir dir;
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;

    Board(const char *standing, const char *ranked) {
        EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key));
        Market image = game::built_in_market(game::today_text(5));
        EXPECT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
        EXPECT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                              {game::player_record("ANNE ARBOR", image, 100000)}));
        EXPECT_EQ(0, mkdir(dir.file("inbox").c_str(), 0700));
        EXPECT_EQ(0, mkdir(dir.file("league").c_str(), 0700));
        EXPECT_EQ(LEAGUE_KEY_OK,
                  league_write_public_key(dir.file("coordinator.pub").c_str(), &public_key, "kit"));
        dir.write("league.cfg", std::string("league ") + LEAGUE +
                                    "\nboard kit\ncoordinator coordinator.pub\ninbox inbox\n" +
                                    standing);
        LeagueRanking r;
        game::set_text(r.league, LEAGUE_NAME_SIZE, LEAGUE);
        game::set_text(r.tag, LEAGUE_TAG_SIZE, "kit");
        r.season = 1;
        r.day = 5;
        r.sequence = 5;
        game::set_text(r.date, DATE_SIZE, game::today_text(1));
        r.made = 1798761600;
        r.verified_count = 41;
        r.unverified_count = 0;
        r.top = {place(1, "BEN BAYOU", 900000), place(2, "CY CLOPS", 800000),
                 place(3, ranked, 100000)};
        r.board_players = r.top;
        std::vector<unsigned char> bytes;
        EXPECT_EQ(LEAGUE_RANKING_OK, league_ranking_encode(&r, &secret_key, &bytes));
        EXPECT_EQ(0, kit::write_file(dir.file("league/ranking.vlr"),
                                     std::string(bytes.begin(), bytes.end())));
    }

    // One session through to the summary; the bytes sent from the summary's title to the
    // last prompt, and the screen's row after the current net worth.
    void play(std::string *summary, std::string *row_after) {
        Play p(game::remote_options(dir, "Anne Arbor"));
        ASSERT_TRUE(p.known_to_main_menu()) << p.diagnosis();
        p.choose(6);
        ASSERT_TRUE(p.answer("Sure you want to quit (Y/[N]): ", "Y\r")) << p.diagnosis();
        ASSERT_TRUE(p.await("Press [ENTER] to exit...")) << p.diagnosis();
        const std::string sent = p.session().transcript();
        size_t from = sent.find("SCORING SUMMARY");
        size_t to = sent.find("Press [ENTER] to exit...", from);
        ASSERT_NE(std::string::npos, to) << p.diagnosis();
        *summary = sent.substr(from, to - from);
        row_after->clear();
        for (int r = 0; r + 1 < kit::Screen::ROWS; r++)
            if (p.screen().row(r).find("Your current net worth is 100000.") != std::string::npos)
                *row_after = p.screen().row(r + 1);
        p.type("\r");
        EXPECT_EQ(0, p.wait_for_exit()) << p.diagnosis();
    }
};

// What the summary sends in graphics mode 0, as it always has.
const char SUMMARY[] = "SCORING SUMMARY\r\n\r\n"
                       "        \x1b[0mANNE you started with a net worth of 100000.\r\n"
                       "        Your current net worth is 100000.\r\n"
                       "\r\n\x1b[1m                            ";

TEST(GameLeagueStanding, TheSummaryShowsTheCallersRankWhenTheSysopTurnsItOn) {
    Board b("standing on\n", "anne arbor ");
    std::string summary, row;
    b.play(&summary, &row);
    EXPECT_EQ("        League standing: 3rd of 41 in Kit League (day 5).", row);
    std::string with_line = SUMMARY;
    with_line.insert(with_line.find("\r\n\x1b[1m"),
                     "        League standing: 3rd of 41 in Kit League (day 5).\r\n");
    EXPECT_EQ(with_line, summary);
}

// Off by default, off by name, or on with no sound ranking of this caller: not a byte more.
TEST(GameLeagueStanding, OffOrNotRankedSendsTheSummaryAsAlways) {
    const struct {
        const char *what, *standing, *ranked;
        bool forge;
    } cases[] = {
        {"not set", "", "ANNE ARBOR", false},
        {"off", "standing off\n", "ANNE ARBOR", false},
        {"another player ranked", "standing on\n", "ANNE ARBO", false},
        {"a ranking not signed by the coordinator", "standing on\n", "ANNE ARBOR", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Board b(c.standing, c.ranked);
        if (c.forge) {
            std::string bytes = b.dir.read("league/ranking.vlr");
            bytes[bytes.size() - 1] ^= 1;
            ASSERT_EQ(0, kit::write_file(b.dir.file("league/ranking.vlr"), bytes));
        }
        std::string summary, row;
        b.play(&summary, &row);
        EXPECT_EQ(SUMMARY, summary);
        EXPECT_EQ("", row);
    }
}

}   // namespace
