// The players and the ranking as the sysop's tool prints them: plain text, ANSI for the
// board's bulletin menu (code page 437), JSON, and a small HTML page (UTF-8).
#pragma once

#include <string>
#include <vector>

#include "common/records.h"

// The indexes of the `count` richest records, best first, by the bulletin's own ranking
// (ranking.h) over the records in file order.
std::vector<int> rank_records(const std::vector<Player> &records, int count);

// Every record, in file order.
std::string format_players(const std::vector<Player> &records, int format);

// The ranked records (indexes from rank_records); `count` names the list ("TOP 10").
std::string format_top(const std::vector<Player> &records, const std::vector<int> &ranked,
                       int count, int format);
