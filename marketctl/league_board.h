// The board's league commands (marketctl league join, import, and the board's status and
// check), in the game directory. Each returns the exit status.
#pragma once

#include "marketctl/commands.h"

constexpr int CTL_LEAGUE_WAIT_MS = 30000;   // for market.lck: sessions hold it for moments

int league_board_join(const CtlOptions &options);   // league_args: NAME TAG KEY INBOX
int league_board_import(const CtlOptions &options);
int league_board_status(const CtlOptions &options);
int league_board_check(const CtlOptions &options);
