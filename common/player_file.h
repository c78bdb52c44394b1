// The player record and market.plr.
#pragma once

#include "common/records.h"

// Record transfers through a raw descriptor, one read or write per record; running byte totals
// as for the market (40 / 556 when whole).
int read_holding(int fd, Holding *holding);
int write_holding(int fd, const Holding *holding);
int read_player(int fd, Player *player);
int write_player(int fd, const Player *player);
