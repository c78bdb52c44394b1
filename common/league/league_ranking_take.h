// The board's side of the league ranking: the coordinator's ranking files taken from the
// inbox, the newest kept, and the league bulletin written from it.
//
// Every regular file of the inbox or of league/held/ whose name league_ranking_name_parse
// reads is decoded against the coordinator's key, the league's name and this board's tag:
//   - damaged, wrongly signed, no regular file, too large, or a name that says another day
//     than the content: moved to league/bad/;
//   - another league's or another board's: moved to league/refused/;
//   - a later format version: moved to league/held/ and tried again by every import;
//   - a (season, day) not after the kept ranking's, or older than another file taken now:
//     removed without a word;
//   - the newest: the bulletins league.bul and league.ans are written whole (temporary name,
//     flushed, renamed), then the file is kept as league/ranking.vlr the same way, then
//     removed from where it came. A full disk or a kill at any instant leaves each file
//     either as it was or whole and new; what was not finished is done by the next import.
// Called by league_import with market.lck held exclusively, so two nodes never take
// rankings at once and an older ranking never replaces a newer one.
#pragma once

#include "common/league/league_config.h"
#include "common/league/league_keys.h"
#include "common/league/league_ranking_file.h"

extern const char LEAGUE_RANKING_DIR[];    // "league"
extern const char LEAGUE_RANKING_NAME[];   // "ranking.vlr"

// Takes the ranking files as above; each file's line goes to `report` (nullptr: none):
// "ranking of day 5 of season 1 taken from NAME", "bad NAME: WHY", "refused NAME: WHY",
// "held NAME: format version N", "NAME not taken: WHY; tried again at the next import",
// "NAME not checked: WHY".
void league_ranking_take(const LeagueConfig *config, const LeaguePublicKey *coordinator,
                         void (*report)(const char *line));

// Reads and decodes league/ranking.vlr for this board. 0 with *ranking filled; -1 when
// there is none; -2 when it cannot be read or is not a sound ranking of this board.
int league_ranking_kept(const LeagueConfig *config, const LeaguePublicKey *coordinator,
                        LeagueRanking *ranking);

// The status line of the kept ranking, for marketctl league status: "ranking kept: day 5
// of season 1 (Jan 05 2027), 41 players ranked", "ranking kept: none yet", "ranking kept:
// league/ranking.vlr cannot be read" (also when the coordinator's key cannot be read). The
// text stays until the next call.
const char *league_ranking_status(const LeagueConfig *config);
