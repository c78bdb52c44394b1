// A session's copy of its caller's record catching up with the league days applied while the
// session was open.
#pragma once

#include "common/records.h"

// On a board in a league (league.cfg readable), gives *player, read when the market was dated
// `from`, every day of league/days/ (each checked as the import checks it) dated after `from`
// and not after `to` (market.dat's date now), in date order, with update_player_record, each
// day's previous update the day before it (`from` for the first). Returns the number of days
// given; 0 when there is no league or no such day (the caller then gives the stored market's
// day alone, as a board without a league does). Prints nothing.
int league_replay_days(Player *player, const char *from, const char *to);
