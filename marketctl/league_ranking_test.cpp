// The league's ranking from the boards' verdicts: its order and ties, each board's part of it,
// and how 'league top' prints it in every format.
#include "marketctl/league_ranking.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

#include "common/test_support.h"
#include "marketctl/commands.h"
#include "marketctl/league_top_format.h"

namespace {

// One row of a test board, in the field order the braced lists below rely on.
struct Someone {
    const char *name;
    int32_t worth;        // read only when verified
    const char *reason;   // nullptr: verified
    int64_t serial;
};

// Builds one board's verdict and appends its worths in the same loop, so that index i means the
// same person in both. The vector passed in should start empty, or the indexes shift.
BoardVerdict verdict(const char *tag, const std::vector<Someone> &people,
                     std::vector<int32_t> *worths) {
    BoardVerdict v;
    // The zero fill supplies the terminator, since strncpy adds none when it cuts a long tag.
    memset(v.tag, 0, sizeof v.tag);
    strncpy(v.tag, tag, sizeof v.tag - 1);
    v.season = 1;
    v.day = 4;
    for (size_t i = 0; i < people.size(); i++) {
        VerifiedPlayer p;
        memset(&p.record, 0, sizeof p.record);
        strncpy(p.record.name, people[i].name, NAME_SIZE - 1);
        p.position = (int64_t)i;
        p.verified = people[i].reason == nullptr;
        p.failed_serial = people[i].serial;
        // A std::string must not be built from a null pointer, so a verified player gets an empty
        // reason.
        p.reason = people[i].reason ? people[i].reason : "";
        v.players.push_back(p);
        // Pushed for unverified people too: leaving out BOB would hand his slot to CY and shift
        // everyone after him.
        worths->push_back(people[i].worth);
    }
    return v;
}

// ALPHA and BETA in roster order: equal worths across and within the boards, one player
// below zero, and three unverified.
LeagueStanding standing() {
    // Sized before the verdicts are built, because each call keeps a pointer to its own element
    // and growing the outer vector could move them.
    std::vector<std::vector<int32_t>> worths(2);
    std::vector<BoardVerdict> verdicts = {
        verdict("ALPHA",
                {{"ANN CARROLL", 5000, nullptr, 0},
                 {"BOB", 9000, "a trade at a price never published", 17},
                 {"CY", 7000, nullptr, 0},
                 {"DEE", 5000, nullptr, 0}},
                &worths[0]),
        verdict("BETA",
                {{"<b>&\"", 7000, nullptr, 0},
                 {"EVE", 9100, nullptr, 0},
                 {"FAY", -20, nullptr, 0},
                 {"GUS", 0,
                  "changed by the sysop in the editor and so on until the reason runs out", 4},
                 {"HAL", 0, "no history", 0}},
                &worths[1]),
    };
    // These fields are set by hand because league_standing_rank fills only the places, the
    // unverified and the boards.
    LeagueStanding s;
    strcpy(s.league, "North Shore");
    s.season = 1;
    s.day = 5;
    s.sequence = 5;
    strcpy(s.date, "Jan 05 2027");
    s.made = 1798863644;   // 2027-01-02T04:20:44Z
    league_standing_rank(verdicts, worths, &s);
    return s;
}

// The verified are offered as ANN 5000, CY 7000, DEE 5000, <b>&" 7000, EVE 9100, FAY -20. Sorting
// puts EVE first, then CY before <b>&" since ALPHA precedes BETA, then ANN before DEE by record
// order, and FAY last.
TEST(LeagueRanking, EqualWorthsKeepRosterThenRecordOrder) {
    LeagueStanding s = standing();
    const struct {
        int rank;
        const char *tag, *name;
        int32_t worth;
    } places[] = {
        {1, "BETA", "EVE", 9100},          {2, "ALPHA", "CY", 7000},  {3, "BETA", "<b>&\"", 7000},
        {4, "ALPHA", "ANN CARROLL", 5000}, {5, "ALPHA", "DEE", 5000}, {6, "BETA", "FAY", -20},
    };
    // Stops the test on a wrong size, since the loop indexes both lists by the same i.
    ASSERT_EQ(std::size(places), s.places.size());
    for (size_t i = 0; i < s.places.size(); i++) {
        EXPECT_EQ(places[i].rank, s.places[i].rank) << i;
        EXPECT_STREQ(places[i].tag, s.places[i].tag) << i;
        EXPECT_STREQ(places[i].name, s.places[i].name) << i;
        EXPECT_EQ(places[i].worth, s.places[i].net_worth) << i;
    }
    // The unverified are not sorted by worth. BOB's 9000 would have placed him second, so his
    // absence above also shows that an unverified worth is ignored.
    ASSERT_EQ(3u, s.unverified.size());
    EXPECT_STREQ("BOB", s.unverified[0].name);
    EXPECT_EQ(17, s.unverified[0].serial);
    EXPECT_STREQ("GUS", s.unverified[1].name);
    EXPECT_STREQ("HAL", s.unverified[2].name);
    ASSERT_EQ(2u, s.boards.size());
    EXPECT_EQ(3, s.boards[0].verified);
    EXPECT_EQ(1, s.boards[0].unverified);
    EXPECT_EQ(3, s.boards[1].verified);
    EXPECT_EQ(2, s.boards[1].unverified);

    // A board's file: the league's top, its own verified players with their ranks, its
    // unverified ones; the coordinator's copy lists no board's players.
    LeagueRanking beta, all;
    league_standing_for(s, "BETA", &beta);
    // Both counts cover the whole league, while the two lists further down hold BETA's people
    // only.
    EXPECT_EQ(6, beta.verified_count);
    EXPECT_EQ(3, beta.unverified_count);
    EXPECT_EQ(6u, beta.top.size());
    ASSERT_EQ(3u, beta.board_players.size());
    // The ranks stay league-wide: BETA's three players are 1, 3 and 6, not 1, 2 and 3.
    EXPECT_EQ(1, beta.board_players[0].rank);
    EXPECT_EQ(3, beta.board_players[1].rank);
    EXPECT_EQ(6, beta.board_players[2].rank);
    ASSERT_EQ(2u, beta.board_unverified.size());
    EXPECT_STREQ("GUS", beta.board_unverified[0].name);
    // No board here has the tag "all", so the comparison by tag matches nobody and both lists stay
    // empty.
    league_standing_for(s, "all", &all);
    EXPECT_STREQ("all", all.tag);
    EXPECT_TRUE(all.board_players.empty() && all.board_unverified.empty());
}

TEST(LeagueTop, TextAndAnsiLinesAsTheSysopReadsThem) {
    LeagueStanding s = standing();
    // The limit of 3 cuts the places but not the unverified, who are all listed. HAL's serial is
    // 0, so no entry number follows his reason.
    EXPECT_EQ("League North Shore, season 1 day 5, Jan 05 2027\n"
              "Rank  Board     Player name                        Net worth\n"
              "   1  BETA      EVE                                     9100\n"
              "   2  ALPHA     CY                                      7000\n"
              "   3  BETA      <b>&\"                                   7000\n"
              "\n"
              "Unverified\n"
              "Board     Player name                      Reason\n"
              "ALPHA     BOB                              a trade at a price never published "
              "(entry 17)\n"
              "BETA      GUS                              changed by the sysop in the editor and "
              "so on until the reason runs out (entry 4)\n"
              "BETA      HAL                              no history\n",
              league_top_format(s, 3, FORMAT_TEXT));

    // The closing colour reset has no line end after it, so it is checked and cut off before the
    // text is split into lines.
    std::string ansi = league_top_format(s, 2, FORMAT_ANSI);
    ASSERT_EQ("\x1b[0m", ansi.substr(ansi.size() - 4));   // the colours end with the text
    ansi.resize(ansi.size() - 4);
    std::vector<std::string> lines;
    // Each step skips the two bytes of CR LF. The assertion inside also guards the loop: with no
    // line end found, end + 2 would wrap round to 1 and the scan would start over.
    for (size_t at = 0, end; at < ansi.size(); at = end + 2) {
        end = ansi.find("\r\n", at);
        ASSERT_NE(std::string::npos, end) << "every line ends in CR LF";
        lines.push_back(ansi.substr(at, end - at));
    }
    std::string rule = "\x1b[0;34m     " + std::string(69, '\xC4');
    // GUS's long reason wraps at a word, and its second line has the same indent but no colour
    // code, so it keeps the colour of the line before. HAL has no entry number, yet the colour
    // code and two spaces of that column remain.
    const std::vector<std::string> expected = {
        "\x1b[0m\x1b[2J\x1b[H",
        "\x1b[1;33m           T H E   V A N T R E L I U M   S T O C K   E X C H A N G E",
        "\x1b[1;36m                            L E A G U E   T O P   2",
        "",
        "\x1b[0;36m     North Shore, season 1 day 5, Jan 05 2027",
        "",
        "\x1b[1;37m     Rank  Board     Player Name                         Net Worth",
        rule,
        "\x1b[0;36m        1  \x1b[0;33mBETA      \x1b[1;37mEVE                            "
        "\x1b[1;32m         9100",
        "\x1b[0;36m        2  \x1b[0;33mALPHA     \x1b[1;37mCY                             "
        "\x1b[1;32m         7000",
        rule,
        "",
        "\x1b[1;31m     Unverified",
        "\x1b[0;33m     ALPHA     \x1b[1;37mBOB                            \x1b[0;36m  entry 17",
        "\x1b[0;37m               a trade at a price never published",
        "\x1b[0;33m     BETA      \x1b[1;37mGUS                            \x1b[0;36m  entry 4",
        "\x1b[0;37m               changed by the sysop in the editor and so on until the reason",
        "               runs out",
        "\x1b[0;33m     BETA      \x1b[1;37mHAL                            \x1b[0;36m  ",
        "\x1b[0;37m               no history",
    };
    EXPECT_EQ(expected, lines);
}

TEST(LeagueTop, HtmlEscapesAHostileName) {
    std::string html = league_top_format(standing(), 10, FORMAT_HTML);
    EXPECT_NE(std::string::npos,
              html.find("<tr><td class=\"number\">3</td><td>BETA</td><td>&lt;b&gt;&amp;&quot;</td>"
                        "<td class=\"number\">7000</td></tr>\n"));
    // Looks through the whole page, so a raw copy of the name anywhere else would fail too.
    EXPECT_EQ(std::string::npos, html.find("<b>"));
    // The title gives the limit asked for, 10, although only six players are placed.
    EXPECT_NE(std::string::npos, html.find("<title>League North Shore: top 10</title>"));
    EXPECT_NE(std::string::npos,
              html.find("<tr><td>ALPHA</td><td>BOB</td><td>a trade at a price never "
                        "published</td><td class=\"number\">17</td></tr>\n"));
}

// The JSON as dist/league-ranking.schema.json lays it out, checked by a JSON Schema validator
// (python3-jsonschema); documents the schema must refuse show that the validator ran.
TEST(LeagueTop, JsonMatchesItsSchema) {
    // Checked first because the path is joined into the command below, where a null pointer would
    // be undefined behaviour.
    const char *source = getenv("VTX_SOURCE_DIR");
    ASSERT_NE(nullptr, source) << "VTX_SOURCE_DIR names the source folder";
    ScopedWorkDir work;
    // Loses its players but keeps its boards, to show that the schema accepts a league with nobody
    // ranked or listed apart.
    LeagueStanding empty = standing();
    empty.places.clear();
    empty.unverified.clear();
    std::string json = league_top_format(standing(), 10, FORMAT_JSON);
    EXPECT_NE(std::string::npos,
              json.find("{\"rank\": 3, \"board\": \"BETA\", \"name\": \"<b>&\\\"\", "
                        "\"net_worth\": 7000}"));
    EXPECT_NE(std::string::npos, json.find("\"generated\": \"2027-01-02T04:20:44Z\""));
    std::string bad_rank = json;
    // The 9 is the length of the text replaced, from the opening quote to the digit. The first
    // match is EVE's, and her rank becomes 0, below the lowest rank given. If the text were not
    // found, replace would throw and the test would fail.
    bad_rank.replace(bad_rank.find("\"rank\": 1"), 9, "\"rank\": 0");
    std::string no_reason = json;
    // The 22 characters cover the key and HAL's whole reason, leaving an empty one that the schema
    // must refuse.
    no_reason.replace(no_reason.find("\"reason\": \"no history\""), 22, "\"reason\": \"\"");
    const struct {
        std::string document;
        int valid;
    } cases[] = {
        {json, 1},
        {league_top_format(empty, 10, FORMAT_JSON), 1},
        {bad_rank, 0},
        {no_reason, 0},
    };
    for (const auto &c : cases) {
        put_file("doc.json", std::vector<unsigned char>(c.document.begin(), c.document.end()));
        // The schema path is the first argument and the document the second. Single quotes keep a
        // source folder with spaces in one piece, and the traceback is hidden only where a refusal
        // is expected.
        std::string command = std::string("/usr/bin/python3 -c 'import json, sys, jsonschema; "
                                          "jsonschema.validate(json.load(open(sys.argv[2])), "
                                          "json.load(open(sys.argv[1])))' '") +
                              source + "/dist/league-ranking.schema.json' doc.json" +
                              (c.valid ? "" : " 2>/dev/null");
        int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        // An uncaught Python exception exits with 1, which is how a refusal shows. A shell that
        // cannot find the interpreter gives 127 and fails in every case; a missing module also
        // gives 1, but the valid documents expose it.
        EXPECT_EQ(c.valid ? 0 : 1, WEXITSTATUS(status)) << c.document;
    }
}

}   // namespace
