// The ranking a league publish sends with its day: one signed ranking file per board into
// its outbox beside the day file, and the coordinator's own copy in ranking/.
#pragma once

#include "common/league/league_keys.h"
#include "marketctl/league_ranking.h"
#include "marketctl/league_roster.h"

// Each board that has the standing's day (its sent/ record) gets its file
// (league_standing_for, signed with `secret`) into its outbox under
// its temporary name, flushed and renamed, so a mailer never takes half of one; a run killed
// before the rename loses that board's file of the day, and the next day's takes its place.
// Then ranking/ gets the copy tagged "all" through league_file_put, and loses the older
// copies. Every fault is said in one line on standard error; the number of faults.
int league_rankings_send(const Roster &roster, const LeagueSecretKey *secret,
                         const LeagueStanding &standing);
