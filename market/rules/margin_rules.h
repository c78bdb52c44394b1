// Margin calls: when a short sale has risen too far, and what settling it does to the cash,
// the holdings and the company's available counts. The game's start of a session shows the
// calls between these steps; a replay of a board's activity applies the same steps alone.
#pragma once

#include <cstdint>

#include "common/records.h"

// 1 when the short position in the company has risen far enough for a margin call.
int margin_call_applies(const Company *company, const Holding *holding);

// Closes the called short position: the deposit (half the short sale) comes back into the
// cash, the shares go back to the company's available common. Returns the cost of buying
// them back at today's price, which the caller adds to what the calls owe.
int64_t margin_buy_back(Company *company, Holding *holding, int32_t *cash);

// The forced sale of one kind of a holding: every unit of it sold at today's price into the
// cash and made available again. Returns the units sold (0 when none is held).
int32_t margin_sale(Company *company, Holding *holding, int kind, int32_t *cash);

// Takes what the calls owe from the cash. Returns 1 when the cash cannot meet it (the player
// is wiped out: the cash becomes 0), else 0.
int margin_settle(int32_t *cash, int64_t due);
