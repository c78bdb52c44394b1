// The league's ranking as 'marketctl league top' prints it: plain text, ANSI for a board's
// bulletin menu (code page 437 with colour, 80 columns), JSON (dist/league-ranking.schema.json)
// and an HTML page (UTF-8). Names are shown as the boards store them.
#pragma once

#include <string>

#include "marketctl/league_ranking.h"

// The version of the JSON's layout: raised whenever a field changes its meaning or goes away.
constexpr int LEAGUE_TOP_SCHEMA_VERSION = 1;

// The first `count` places of the standing, then every unverified player with its reason
// and the entry that failed; `format` an OutputFormat.
std::string league_top_format(const LeagueStanding &standing, int count, int format);
