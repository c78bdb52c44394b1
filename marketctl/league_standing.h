// The league's standing as it is now, made afresh from the coordinator's folder: every
// published day in days/, every board's accepted activity files in activity/TAG/, each
// board replayed (league_verify_board) and its verified players valued at the newest
// published market (league_ranking.h). Reads only.
#pragma once

#include <string>
#include <vector>

#include "marketctl/league_kept_days.h"
#include "marketctl/league_ranking.h"
#include "marketctl/league_roster.h"

// `days` as kept_days_list gives them, `coordinator` the public half of the roster's key.
// 0 with *standing filled (made now); -1 with *error saying why (no day published yet, a
// kept day that does not read). A board's file that no longer reads under its key, or a
// board's key that does not read, is that board's problem in the standing, not an error.
int league_standing_make(const Roster &roster, const LeaguePublicKey *coordinator,
                         const std::vector<KeptDay> &days, LeagueStanding *standing,
                         std::string *error);
