// The players and the ranking as the sysop's tool prints them: plain text, ANSI for the
// board's bulletin menu (code page 437), JSON, and a small HTML page (UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/records.h"
#include "marketctl/listing_facts.h"

// One place of the ranking as it is listed.
struct RankedPlayer {
    char name[NAME_SIZE];   // as stored
    int32_t net_worth;
};

// The `count` richest records of market.plr in the working directory, best first, ranked
// as the top-ten bulletin ranks them (top_places.h) over the records in file order; only
// the places are kept during the pass, and the ranked records are read again for their
// names. Returns the stream's DataFileState (DATA_FILE_MISSING: no records;
// DATA_FILE_UNREADABLE: the file could not be read to its end, or a ranked record not read
// again; nothing is ranked then).
int rank_players(int count, std::vector<RankedPlayer> *ranked);

// The list of every player, in pieces so that it is written as the records are read: the
// head, one line for record `index` (from 0), and the tail after `count` records. JSON and
// HTML heads carry the facts (listing_facts.h); text and ANSI leave them out.
std::string players_head(int format, const ListingFacts &facts);
std::string players_line(const Player &record, int64_t index, int format);
std::string players_tail(int64_t count, int format);

// The ranked records (from rank_players); `count` names the list ("TOP 10"). JSON and HTML
// carry the facts, as the players' list does.
std::string format_top(const std::vector<RankedPlayer> &ranked, int count, int format,
                       const ListingFacts &facts);
