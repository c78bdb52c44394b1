// The facts of the JSON and HTML listings: the board as market.cfg names it and the game's
// date; the text and ANSI listings stay as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include "marketctl/ctl_test_support.h"
#include "marketctl/listing_facts.h"

namespace {

using namespace ctltest;

void put_text(const std::string &path, const std::string &text) {
    put_file(path.c_str(), std::vector<unsigned char>(text.begin(), text.end()));
}

// Two players and a market dated today, on a board whose name holds markup.
void write_board() {
    std::vector<Player> players = {player("ANN CARROLL", today(), 9000),
                                   player("CHER", today(), 6000)};
    write_players(players);
    write_market_file(balanced_market(players));
    put_text("market.cfg", "The <Harbour> BBS\r\nmarket.doc\n");
}

TEST(ListingFacts, BoardNameIsMarketCfgsFirstLineAsTheGameReadsIt) {
    const struct {
        const char *what;
        std::string file;
        const char *board;
    } cases[] = {
        {"CR LF", "Harbour BBS\r\nmarket.doc\r\n", "Harbour BBS"},
        {"no line end", "Harbour BBS", "Harbour BBS"},
        {"an empty first line", "\nmarket.doc\n", ""},
        {"an empty file", "", "BBS"},
        {"a NUL", std::string("Har\0bour\n", 9), "Har"},
        {"100 characters", std::string(100, 'b') + "\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir work;
        put_text("market.cfg", c.file);
        EXPECT_EQ(c.board ? std::string(c.board) : std::string(79, 'b'), listing_board_name());
    }
    ScopedWorkDir work;
    EXPECT_EQ("BBS", listing_board_name()) << "no market.cfg";
}

// JSON and HTML carry the board and the date; text and ANSI stay as they were, whatever
// market.cfg and market.dat say.
TEST(ListingFacts, OnlyJsonAndHtmlCarryThem) {
    ScopedWorkDir work;
    write_board();
    std::string with[4], without[4];
    for (int format : {FORMAT_TEXT, FORMAT_ANSI, FORMAT_JSON, FORMAT_HTML}) {
        CtlOptions options;
        options.format = format;
        ASSERT_EQ(0, run(ctl_top, options, &with[format]));
    }
    EXPECT_EQ(0u,
              with[FORMAT_JSON].rfind("{\"schema_version\": 1, \"board\": \"The <Harbour> BBS\", "
                                      "\"game_date\": \"" +
                                          today() + "\", \"generated\": \"",
                                      0))
        << with[FORMAT_JSON];
    EXPECT_TRUE(
        has(with[FORMAT_HTML], "<p class=\"facts\"><span class=\"board\">The &lt;Harbour&gt; "
                               "BBS</span>, game date <span class=\"date\">" +
                                   today()));
    CtlOptions players;
    players.format = FORMAT_JSON;
    std::string listed;
    ASSERT_EQ(0, run(ctl_players, players, &listed));
    EXPECT_EQ(0u, listed.rfind("{\"schema_version\": 1, \"board\": \"The <Harbour> BBS\", ", 0));

    unlink("market.cfg");
    unlink("market.dat");
    for (int format : {FORMAT_TEXT, FORMAT_ANSI, FORMAT_JSON}) {
        CtlOptions options;
        options.format = format;
        ASSERT_EQ(0, run(ctl_top, options, &without[format]));
    }
    EXPECT_EQ(with[FORMAT_TEXT], without[FORMAT_TEXT]);
    EXPECT_EQ(with[FORMAT_ANSI], without[FORMAT_ANSI]);
    EXPECT_TRUE(has(without[FORMAT_JSON], "\"board\": \"BBS\", \"game_date\": null, "));
}

}   // namespace
