// The net worth of a player's record: its cash and everything it holds, each at a price.
#pragma once

#include <cstdint>

#include "common/records.h"

// The net worth a session starts with: the cash and everything held, each at its last price
// (the price when the caller's last session ended). Taken with the starting cash.
int32_t starting_net_worth(const Player *record);

// The cash and everything held, each at the market's price for it.
int32_t net_worth_at(const Player *record, const Market *priced);
