// players and top: the ranking is the bulletin's own, in every format.
#include <gtest/gtest.h>

#include "common/control_bytes.h"
#include "common/player_block.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/session_end.h"
#include "marketctl/ctl_test_support.h"
#include "marketctl/data_files.h"
#include "marketctl/listing.h"
#include "marketctl/text_escape.h"

namespace {

using namespace ctltest;

struct Ranked {
    std::string name;   // as stored, trailing blanks dropped
    long worth;
};

// The ranking of market.bul as the game writes it: "       NAME" then "        %8ld".
std::vector<Ranked> bulletin_ranking() {
    // Reads the bulletin back by its layout: everything up to the first dashes and line end is
    // heading, then comes one line a player. Without such dashes the list is empty, which the
    // caller's size check turns into a failure.
    std::vector<unsigned char> bytes = file_bytes("market.bul");
    std::string text(bytes.begin(), bytes.end());
    size_t at = text.find("-----\n");
    std::vector<Ranked> out;
    if (at == std::string::npos)
        return out;
    at += 6;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        size_t last = line.find_last_of(' ');
        // The seven blanks of the margin are skipped, and the last blank of the line parts the
        // name from the net worth. Blanks inside a name stay; those that pad it are dropped below.
        std::string name = line.substr(7, last - 7);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        out.push_back({name, std::atol(line.c_str() + last + 1)});
    }
    return out;
}

// The stored name a bulletin line stands for: the bulletin writes control bytes as blanks.
std::string stored_name(const std::vector<Player> &players, const std::string &listed) {
    // Both sides are compared as the bulletin shows them, so a name holding an escape byte matches
    // the line that has a blank in its place. A name that matches no record is returned as listed.
    for (const Player &p : players) {
        char shown[NAME_SIZE];
        if (field_text(blank_control_bytes(shown, p.name, NAME_SIZE), NAME_SIZE) == listed)
            return field_text(p.name, NAME_SIZE);
    }
    return listed;
}

// Rows chosen for the edges: equal net worths, two below zero and one of exactly zero, markup and
// quotes, bytes past 127, a control byte, trailing blanks. Twelve are worth 0 or more, and the six
// at 5000 fill places five to ten, where file order alone decides.
std::vector<Player> many_players() {
    const struct { const char *name; int32_t worth; } rows[] = {
        {"ANNE ARBOR", 5000},     {"BEN BAYOU", 7000},        {"CORA & <COVE>", 5000},
        {"DAN \"D\" DELTA", -1},  {"J\x81RGEN \xC4\xC4", 7000}, {"ESC\x1b[2J NAME", 6000},
        {"NEGATIVE NED", -500},   {"ZERO ZED", 0},            {"FRED FJORD  ", 5000},
        {"GINA GULF", 100},       {"HAL HARBOR", 9000},       {"IDA ISLE", 5000},
        {"JOE JETTY", 5000},      {"KAY KEY", 5000},
    };
    std::vector<Player> players;
    for (const auto &r : rows)
        players.push_back(ctltest::player(r.name, ctltest::today(), r.worth));
    return players;
}

// Each expected row must appear, in order, and the rows are all there are.
void expect_rows_in_order(const std::string &out, const std::vector<std::string> &rows,
                          const std::string &row_start, size_t others = 0) {
    // Each search starts after the row found before, which is what makes the order count.
    size_t at = 0;
    for (const std::string &row : rows) {
        size_t found = out.find(row, at);
        ASSERT_NE(std::string::npos, found) << row << "\nin:\n" << out;
        at = found + row.size();
    }
    // Row starts are counted apart, so an extra row fails too; `others` allows for lines that
    // begin alike but are no row.
    size_t count = 0;
    for (size_t p = out.find(row_start); p != std::string::npos; p = out.find(row_start, p + 1))
        count++;
    EXPECT_EQ(rows.size() + others, count) << out;
}

TEST(Top, EveryFormatListsTheBulletinsRanking) {
    ScopedWorkDir dir;
    std::vector<Player> players = many_players();
    write_players(players);
    set_default_config();
    // The game's own bulletin writer makes the expected list, so the tool is held to the game and
    // not to a copied table.
    ASSERT_EQ(0, write_top_ten_bulletin());
    std::vector<Ranked> expected = bulletin_ranking();
    ASSERT_EQ(10u, expected.size());
    EXPECT_EQ("HAL HARBOR", expected[0].name);   // a sanity look at the game's own list

    for (int format : {FORMAT_TEXT, FORMAT_ANSI, FORMAT_JSON, FORMAT_HTML}) {
        SCOPED_TRACE(format);
        CtlOptions options;
        options.format = format;
        std::string out;
        ASSERT_EQ(0, run(ctl_top, options, &out));
        std::vector<std::string> rows;
        for (size_t i = 0; i < expected.size(); i++) {
            const Ranked &r = expected[i];
            char rank[32], worth[32];
            snprintf(rank, sizeof rank, "%zu", i + 1);
            snprintf(worth, sizeof worth, "%ld", r.worth);
            std::string name = stored_name(players, r.name);
            switch (format) {
            case FORMAT_TEXT: {
                std::string shown = text_utf8(name);
                // Padded by hand to 31 characters: printf's %-31s would count the bytes of the
                // UTF-8 text instead.
                shown += std::string((size_t)(31 - utf8_width(shown)), ' ');
                char line[128];
                snprintf(line, sizeof line, "%4zu  %s  %11ld\n", i + 1, shown.c_str(), r.worth);
                rows.push_back(line);
                break;
            }
            case FORMAT_ANSI: {
                std::string shown = text_ansi(name);
                // Here one byte is one column, so the byte length is the right measure.
                shown.resize(31, ' ');
                char line[160];
                snprintf(line, sizeof line, "\x1b[0;36m     %4zu   \x1b[1;37m%s\x1b[1;32m  %13ld\r\n",
                         i + 1, shown.c_str(), r.worth);
                rows.push_back(line);
                break;
            }
            case FORMAT_JSON:
                rows.push_back(std::string("{\"rank\": ") + rank + ", \"name\": " + text_json(name) +
                               ", \"net_worth\": " + worth + "}");
                break;
            default:
                rows.push_back(std::string("<tr><td class=\"number\">") + rank + "</td><td>" +
                               text_html(name) + "</td><td class=\"number\">" + worth +
                               "</td></tr>");
                break;
            }
        }
        // Indexed by the format's value, so the order must follow the FORMAT_ constants. The text
        // format counts line ends: ten rows and one heading line make eleven.
        const char *row_start[] = {"\n", "\x1b[0;36m", "{\"rank\"", "<tr><td"};
        expect_rows_in_order(out, rows, row_start[format], format == FORMAT_TEXT ? 1 : 0);
        // The ANSI heading clears the screen with the same sequence, so the search includes the
        // rest of the name.
        EXPECT_EQ(std::string::npos, out.find("\x1b[2J NAME")) << "a name's escape went out";
    }
}

// Beyond ten the same rule runs on: the ten are the head of any longer list.
TEST(Top, ALongerListStartsWithTheBulletinsTen) {
    ScopedWorkDir dir;
    write_players(many_players());
    std::vector<RankedPlayer> ten, all;
    ASSERT_EQ(DATA_FILE_WHOLE, rank_players(10, &ten));
    ASSERT_EQ(DATA_FILE_WHOLE, rank_players(100, &all));
    ASSERT_EQ(10u, ten.size());
    ASSERT_EQ(12u, all.size());   // every record worth 0 or more
    for (size_t i = 0; i < ten.size(); i++)
        EXPECT_EQ(std::string(ten[i].name), all[i].name) << i;
    EXPECT_STREQ("ZERO ZED", all.back().name);   // last
}

// The players listed as JSON, from a market.plr of them and a partial record.
std::string players_json(const std::vector<Player> &players) {
    // The partial record at the end must neither fail the command nor show up as a row; the
    // callers count the rows.
    write_players(players, 17);
    CtlOptions options;
    options.format = FORMAT_JSON;
    std::string out;
    EXPECT_EQ(0, run(ctl_players, options, &out));
    return out;
}

TEST(Players, EveryRecordInFileOrderAsValidJson) {
    ScopedWorkDir dir;
    std::vector<Player> players = many_players();
    std::string out = players_json(players);
    std::vector<std::string> rows;
    for (const Player &p : players)
        rows.push_back("{\"name\": " + text_json(field_text(p.name, NAME_SIZE)) +
                       ", \"last_played\": \"" + ctltest::today() + "\"");
    expect_rows_in_order(out, rows, "{\"name\"");
    EXPECT_TRUE(has(out, "\", \"players\": [\n")) << out;
    EXPECT_EQ("\n]}\n", out.substr(out.size() - 4));
}

// The list and the ranking are made as the blocks of the file come: every record once, in
// file order, and equal net worths in file order across the blocks.
TEST(Players, ALargeFileIsListedAndRankedAcrossItsBlocks) {
    ScopedWorkDir dir;
    std::vector<Player> players;
    // Two full blocks and five records more, so the reading crosses two block borders and ends in
    // a short block. The net worths repeat every 50 records.
    for (int i = 0; i < 2 * PLAYER_BLOCK_RECORDS + 5; i++)
        players.push_back(ctltest::player("PLAYER " + std::to_string(i), ctltest::today(), i % 50));
    std::string out = players_json(players);
    std::vector<std::string> rows;
    // The closing quote is part of the row, or PLAYER 1 would be found in PLAYER 10.
    for (const Player &p : players)
        rows.push_back("{\"name\": \"" + std::string(p.name) + "\", ");
    expect_rows_in_order(out, rows, "{\"name\"");
    EXPECT_TRUE(has(out, "\", \"players\": [\n  {")) << out;
    EXPECT_EQ("}\n]}\n", out.substr(out.size() - 5));
    size_t separators = 0;   // one between each two records, none after the last
    for (size_t p = out.find(",\n  {"); p != std::string::npos; p = out.find(",\n  {", p + 1))
        separators++;
    EXPECT_EQ(players.size() - 1, separators);

    std::vector<RankedPlayer> top;
    ASSERT_EQ(DATA_FILE_WHOLE, rank_players(6, &top));
    // Net worth 49 falls on records 49, 99, 149 and 199, then 48 on 48 and 98. This needs 200 to
    // 249 players: from 250 on, PLAYER 249 would come fifth, so a changed PLAYER_BLOCK_RECORDS can
    // call for new names here.
    const char *expected[] = {"PLAYER 49",  "PLAYER 99", "PLAYER 149",
                              "PLAYER 199", "PLAYER 48", "PLAYER 98"};
    ASSERT_EQ(6u, top.size());
    for (size_t i = 0; i < top.size(); i++)
        EXPECT_STREQ(expected[i], top[i].name) << i;
}

}  // namespace
