// The editor's player profile page, drawn from the edit buffer.
#pragma once

#include "common/records.h"

extern Player edit_player;                   // the editor's buffer for the record on show

void show_player_profile(int company);
void show_player_holdings(int company);      // the four holdings lines, rows 6-9
