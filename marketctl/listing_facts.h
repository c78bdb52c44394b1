// What a published listing says about where and when it comes from: the board's name, the
// game's date and the moment the listing was made. JSON listings carry them beside a schema
// version; HTML pages show the board and the date. Text and ANSI listings carry none of it.
#pragma once

#include <ctime>
#include <string>

#include "marketctl/data_files.h"

// The version of the JSON listings' layout (dist/scores.schema.json, dist/market.schema.json):
// raised whenever a field changes its meaning or goes away.
constexpr int LISTING_SCHEMA_VERSION = 1;

struct ListingFacts {
    std::string board;       // market.cfg's first line as the game reads it, code page 437
    std::string game_date;   // market.dat's date as stored ("Jan 02 2027"); "" without one
    time_t made;             // when the listing was made
};

// The board's name from market.cfg in the working directory as the game takes it: the
// first line up to its CR or LF, at most 79 characters; "BBS" when the file cannot be read
// or holds no line.
std::string listing_board_name();

// Fills *facts from market.cfg and market.dat in the working directory, made now; *market
// gets market.dat as read (its state tells whether facts->game_date is there). Call with
// the data lock held, so the date is the one the players' records go with.
void listing_facts_read(ListingFacts *facts, MarketData *market);

// The facts as the JSON listings start: "\"schema_version\": 1, \"board\": ..., " with the
// date null when there is none and the moment in UTC, "2027-01-02T04:20:44Z".
std::string listing_facts_json(const ListingFacts &facts);

// The board and the date as one HTML paragraph, escaped: "<p class=\"facts\">...</p>\n".
std::string listing_facts_html(const ListingFacts &facts);
