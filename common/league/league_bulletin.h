// The league bulletin: the coordinator's ranking as the board's callers read it, beside the
// game's own top-ten bulletin and in its style.
//
// Two forms of the same text, every line ended by CR LF and at most 79 columns wide:
// league.bul in plain text, league.ans in code page 437 with ANSI colour. Names are shown as
// the board stores them, with every control byte a blank, so no name can drive a caller's
// terminal; the league's name, tags and reasons are printable ASCII (the ranking file's own
// checks).
#pragma once

#include <string>

#include "common/league/league_ranking_file.h"

extern const char LEAGUE_BULLETIN_TEXT[];   // "league.bul"
extern const char LEAGUE_BULLETIN_ANSI[];   // "league.ans"

// The bulletin of a ranking for this board into *out: the league's name, season, day and
// date, the top places (rank, board, name, net worth), this board's players with their
// ranks, and this board's unverified players with the reasons. `ansi`: the colour form.
void league_bulletin_make(const LeagueRanking *ranking, bool ansi, std::string *out);
