/*
 * Assembles the scoreboard's HTML page as one string, from the head through the ranking and the
 * company table to the foot, without touching any file. Player and company names pass through
 * field_text and text_html on their way in, while the sysop's header and footer are inserted as
 * they are. An empty header or footer selects the built-in part. Each company row asks for an
 * inline SVG chart of one of its securities.
 */
#include <cstdio>

#include "marketctl/scoreboard_texts.h"
#include "marketctl/text_escape.h"

namespace {

// Column headings in kind order, the same index as Company's total and price, so headings and
// cells line up.
const char *const KIND_TITLES[KIND_COUNT] = {"Options", "Common", "Preferred", "Bonds"};

const char BUILT_IN_STYLE[] =
    "<style>\n"
    "body { font-family: sans-serif; background: #000; color: #ccc; margin: 1em; }\n"
    "h1, h2 { color: #ff5; }\n"
    "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
    "th, td { padding: 0.2em 0.8em; border-bottom: 1px solid #335; text-align: left; }\n"
    "td.number { text-align: right; font-family: monospace; }\n"
    "svg.chart polyline { fill: none; stroke: #5f5; stroke-width: 2; }\n"
    "</style>\n";

std::string text_of(const char *field, int width) {
    return field_text(field, width);
}

std::string number(long value) {
    return std::to_string(value);
}

std::string ranking_table(const std::vector<RankedPlayer> &ranked) {
    std::string out = "<h2>Top ten tycoons</h2>\n<table class=\"ranking\">\n"
                      "<tr><th>Rank</th><th>Player</th><th>Net worth</th></tr>\n";
    // The rank is the position in the list plus one, so the list must arrive sorted with the
    // highest net worth first.
    for (size_t i = 0; i < ranked.size(); i++)
        out += "<tr><td class=\"number\">" + number((long)i + 1) + "</td><td class=\"name\">" +
               text_html(text_of(ranked[i].name, NAME_SIZE)) + "</td><td class=\"number\">" +
               number((long)ranked[i].net_worth) + "</td></tr>\n";
    if (ranked.empty())
        out += "<tr><td colspan=\"3\">No player yet.</td></tr>\n";
    return out + "</table>\n";
}

// The kind a company's chart follows: its common stock, or the first kind it offers when it
// has none (a bond fund); -1 when it offers nothing.
int charted_kind(const Company &c) {
    if (c.total[COMMON] != 0)
        return COMMON;
    for (int k = 0; k < KIND_COUNT; k++)
        if (c.total[k] != 0)
            return k;
    return -1;
}

std::string companies_table(const Market &market) {
    std::string out = "<h2>Companies</h2>\n<table class=\"companies\">\n<tr><th>Symbol</th>"
                      "<th>Company</th>";
    for (const char *title : KIND_TITLES)
        out += std::string("<th>") + title + "</th>";
    out += "<th>Ten days</th></tr>\n";
    for (const Company &c : market.companies) {
        std::string symbol = text_of(c.symbol, SYMBOL_SIZE);
        out += "<tr><td class=\"symbol\">" + text_html(symbol) + "</td><td>" +
               text_html(text_of(c.name, NAME_SIZE)) + "</td>";
        // A total of 0 means the company does not have this kind, so its stored price is not
        // shown. Index 0 is today's price.
        for (int k = 0; k < KIND_COUNT; k++)
            out += c.total[k] == 0 ? std::string("<td class=\"number\">---</td>")
                                   : "<td class=\"number\">$" + number(c.price[k][0]) + "</td>";
        int shown = charted_kind(c);
        out += "<td>" +
               (shown < 0 ? std::string("---")
                          : scoreboard_chart(c.price[shown],
                                             symbol + " " + SCOREBOARD_KIND_NAMES[shown])) +
               "</td></tr>\n";
    }
    return out + "</table>\n";
}

}   // namespace

// Draws the prices as a polyline inside a 110 by 32 box with a margin of 2, so x runs from 2 to
// 108 and y from 2 to 30.
std::string scoreboard_chart(const int16_t prices[PRICE_DAYS], const std::string &label) {
    const int width = 110, height = 32, margin = 2;
    // Held as int: the widest int16_t spread, 65535, times 28 still fits.
    int low = prices[0], high = prices[0];
    for (int d = 0; d < PRICE_DAYS; d++) {
        low = prices[d] < low ? prices[d] : low;
        high = prices[d] > high ? prices[d] : high;
    }
    std::string listed, points;
    // Walks from the oldest day, the last index, to today, so time runs left to right and the
    // spoken list matches the line.
    for (int d = PRICE_DAYS - 1; d >= 0; d--) {
        int i = PRICE_DAYS - 1 - d;
        // Multiplying before dividing keeps the steps even and ends exactly on the margin: i = 1
        // gives 2 + 106 / 9 = 13, i = 9 gives 108.
        int x = margin + i * (width - 2 * margin) / (PRICE_DAYS - 1);
        // SVG's y grows downward, so the highest price gets the smallest y. With high 10 and low
        // 1, a price of 9 gives 2 + 28 / 9 = 5. Equal prices take the middle, 16, which also
        // avoids dividing by zero.
        int y = high == low ? height / 2
                            : margin + (high - prices[d]) * (height - 2 * margin) / (high - low);
        points += (i ? " " : "") + number(x) + "," + number(y);
        listed += (i ? ", " : "") + number(prices[d]);
    }
    // The label is escaped here together with the rest, so callers must pass it unescaped or it
    // would be escaped twice.
    std::string title = text_html(label + " ten-day prices: " + listed + ", highest " +
                                  number(high) + ", lowest " + number(low));
    return "<svg class=\"chart\" role=\"img\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
           "\" aria-label=\"" + title + "\"><title>" + title + "</title><polyline points=\"" +
           points + "\"/></svg>";
}

std::string scoreboard_page(const Scoreboard &board, const ScoreboardParts &parts) {
    const std::string exchange = "The Vantrelium Stock Exchange";
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<title>" +
                      text_html(board.facts.board) + ": " + exchange + "</title>\n";
    // The link is relative, so a browser looks for style.css beside index.html.
    out += parts.style_sheet ? "<link rel=\"stylesheet\" href=\"style.css\">\n" : BUILT_IN_STYLE;
    out += "</head>\n<body>\n";
    out += parts.header.empty() ? "<h1>" + exchange + "</h1>\n" : parts.header + "\n";
    out += listing_facts_html(board.facts);
    out += ranking_table(board.ranked);
    out += companies_table(board.market);
    // A sysop's footer takes the place of the "Made" line, so the page then carries only what that
    // footer says.
    if (parts.footer.empty()) {
        char made[64];
        struct tm utc;
        gmtime_r(&board.facts.made, &utc);
        strftime(made, sizeof made, "%Y-%m-%d %H:%M UTC", &utc);
        out += std::string("<p class=\"made\">Made ") + made + " by marketctl.</p>\n";
    } else {
        out += parts.footer + "\n";
    }
    return out + "</body>\n</html>\n";
}
