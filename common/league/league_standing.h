// The caller's place in the league, for the last line of the scoring summary.
#pragma once

#include <cstddef>

#include "common/league/league_ranking_file.h"

// "League standing: 3rd of 41 in Test League (day 5)." for the player `name` (the stored
// record's name, compared as names_equal does) among the ranking's players of this board;
// without " in NAME" when the line would be wider than `width`. 1 with line filled, or 0
// when the ranking does not rank that name.
int league_standing_of(const LeagueRanking *ranking, const char *name, int width, char *line,
                       size_t size);

// The same from the files of the game directory: only when league.cfg says `standing on`,
// from league/ranking.vlr decoded under the coordinator's key. 0 when there is no league,
// the setting is off, or no sound ranking ranks the player; nothing is read beyond
// league.cfg unless the setting is on.
int league_standing_line(const char *name, int width, char *line, size_t size);
