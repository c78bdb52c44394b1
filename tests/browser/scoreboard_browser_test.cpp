// The published scoreboard as a real browser shows it: headless Chromium loads index.html
// and reports what a visitor sees (tests/browser/check_scoreboard.html). Needs Chromium, so
// it is left out of the quick run: `make browser-test` installs it and runs this.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"
#include "tests/kit/paths.h"

namespace {

// The whole standard output of a shell command, and its exit status.
std::string output_of(const std::string &command, int *status) {
    // *status is -1 when the pipe cannot be opened, otherwise the raw wait status from pclose, so
    // callers compare it with 0 only. Standard error is not captured.
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, pipe)) > 0)
        out.append(block, n);
    *status = pclose(pipe);
    return out;
}

// What the check page wrote into <pre id="seen">, its HTML escapes undone.
std::string seen_json(const std::string &dom) {
    const std::string open = "<pre id=\"seen\">";
    size_t at = dom.find(open);
    // An empty result makes the caller's check for "names" fail, and that check prints the whole
    // DOM.
    if (at == std::string::npos)
        return "";
    at += open.size();
    // Without a closing tag, npos - at is still longer than what is left, so substr takes the rest
    // of the text.
    std::string text = dom.substr(at, dom.find("</pre>", at) - at), plain;
    const struct {
        const char *escape;
        char c;
    } escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    // A single pass undoes one level of escaping: "&amp;lt;" becomes "&lt;", not "<".
    for (size_t i = 0; i < text.size(); i++) {
        bool done = false;
        for (const auto &e : escapes)
            if (text.compare(i, strlen(e.escape), e.escape) == 0) {
                plain += e.c;
                // One less than the escape's length, since the loop's own i++ takes the last step.
                i += strlen(e.escape) - 1;
                done = true;
                break;
            }
        if (!done)
            plain += text[i];
    }
    return plain;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST(ScoreboardInBrowser, RankingAndChartsShowAndNamesStayText) {
    game::GameDir dir;
    dir.write("market.cfg", "Harbour & <Bay> BBS\nmarket.doc\nmarket.bul\nSysop\nsecret\n");
    Market image = game::built_in_market(game::today_text());
    // Today's price comes first here, while the chart's label is expected oldest first, so the
    // last check lists these values in reverse.
    game::set_history(&image, 0, COMMON, {150, 148, 151, 140, 138, 139, 141, 145, 145, 144});
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    // The worths fall from row to row, so the names are expected in this same order. Three names
    // carry markup or bytes above 127, to be shown as plain text.
    const struct {
        const char *name;
        int32_t worth;
    } rows[] = {
        {"<SCRIPT>ALERT(1)</SCRIPT>", 9000},
        {"J\x9ARGEN \x8E"
         "BERG",
         8000},   // code page 437: U and A with diaeresis
        {"<B>BOLD</B> & \"CO\"", 7000},
        {"ANN CARROLL", 6000},
    };
    std::vector<Player> players;
    for (const auto &r : rows) {
        Player p = game::player_record(r.name, image, 1000);
        // Overwrites the worth player_record gave, so that the ranking follows the table above.
        p.net_worth = r.worth;
        players.push_back(p);
    }
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), players));
    int status = 0;
    // Run from inside the game directory, because "web" is a relative path and the page is looked
    // for under dir afterwards.
    output_of("cd '" + dir.path() + "' && '" + kit::build_dir() + "/marketctl' scoreboard web",
              &status);
    ASSERT_EQ(0, status);
    // The check page is put in the published folder only after the scoreboard has been made there.
    ASSERT_EQ(0, kit::write_file(dir.file("web/check_scoreboard.html"),
                                 kit::read_file(kit::source_dir() +
                                                "/tests/browser/check_scoreboard.html")));

    const char *chromium = getenv("VTX_CHROMIUM") ? getenv("VTX_CHROMIUM") : "chromium";
    std::string dom = output_of(std::string("timeout 120 ") + chromium +
                                    " --headless --no-sandbox --disable-gpu --user-data-dir='" +
                                    dir.file("chromium") +
                                    "' --allow-file-access-from-files --virtual-time-budget=10000"
                                    " --dump-dom 'file://" +
                                    dir.file("web/check_scoreboard.html") + "' 2>/dev/null",
                                &status);
    ASSERT_EQ(0, status) << chromium << " did not run";
    std::string seen = seen_json(dom);
    ASSERT_TRUE(has(seen, "\"names\":")) << dom;

    // Bytes 9A and 8E must arrive as C3 9C and C3 84. The quotes around CO carry a backslash
    // because the report is JSON. The literal is split before BERG, or the hex escape would
    // swallow its B and E.
    EXPECT_TRUE(has(seen, "\"names\":[\"<SCRIPT>ALERT(1)</SCRIPT>\",\"J\xC3\x9CRGEN "
                          "\xC3\x84"
                          "BERG\",\"<B>BOLD</B> & \\\"CO\\\"\",\"ANN CARROLL\"]"))
        << seen;
    // Had a name been parsed as HTML, its <B> or <SCRIPT> would count here as an element.
    EXPECT_TRUE(has(seen, "\"elements_in_names\":0,\"scripts\":0,")) << seen;
    EXPECT_TRUE(
        has(seen, "\"board\":[\"Harbour & <Bay> BBS\"],\"date\":[\"" + game::today_text() + "\"]"))
        << seen;
    EXPECT_TRUE(has(seen, "\"symbols\":[\"IGM\",\"LST\",")) << seen;
    // Twelve charts, each ten points wide across its box; IGM's moved, so it has height.
    size_t charts = 0;
    // Each chart's entry begins with this same text, so counting its occurrences counts the charts
    // of that shape; one with other points or width is left out and the total falls short.
    for (size_t at = seen.find("{\"points\":10,\"width\":106,"); at != std::string::npos;
         at = seen.find("{\"points\":10,\"width\":106,", at + 1))
        charts++;
    EXPECT_EQ(12u, charts) << seen;
    EXPECT_TRUE(has(seen, "{\"points\":10,\"width\":106,\"height\":28,\"label\":\"IGM common "
                          "ten-day prices: 144, 145, 145, 141, 139, 138, 140, 151, 148, 150, "
                          "highest 151, lowest 138\"}"))
        << seen;
}

}   // namespace
