// The texts of a published scoreboard: index.html, scores.json and market.json.
#pragma once

#include <string>
#include <vector>

#include "common/records.h"
#include "marketctl/listing.h"
#include "marketctl/listing_facts.h"

// Everything a scoreboard shows, read with the data lock held.
struct Scoreboard {
    ListingFacts facts;                 // the board, the game's date, when it was made
    std::vector<RankedPlayer> ranked;   // the ten richest, best first, names as published
    Market market;                      // the companies and their ten days of prices
};

// What the sysop keeps beside the published files.
struct ScoreboardParts {
    std::string header;   // header.html's text, "" for the built-in heading
    std::string footer;   // footer.html's text, "" for the built-in footer
    bool style_sheet;     // style.css is there: linked instead of the built-in style
};

// The kinds as market.json and the charts name them: "options", "common", ...
extern const char *const SCOREBOARD_KIND_NAMES[KIND_COUNT];

// The places on the scoreboard.
constexpr int SCOREBOARD_PLACES = 10;

// index.html: the heading (or header.html), the board and the date, the top ten, every
// company's four prices with a ten-day chart of its common price (a company without
// common stock: of the first kind it offers) as inline SVG, then the
// footer (or footer.html). Names and company texts are code page 437, written as escaped
// UTF-8.
std::string scoreboard_page(const Scoreboard &board, const ScoreboardParts &parts);

// A ten-day chart of prices[0] (today) to prices[9] (nine days ago), drawn oldest at the
// left, as an inline <svg> labelled with `label` (plain text; escaped here) and the prices.
std::string scoreboard_chart(const int16_t prices[PRICE_DAYS], const std::string &label);

// market.json: the facts, then every company with the kinds it offers, each with its price,
// its available units and its ten days of prices, today first (dist/market.schema.json).
std::string scoreboard_market_json(const Scoreboard &board);
