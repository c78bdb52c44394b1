// A league day's market made the board's own.
#pragma once

#include "common/records.h"

// The market a board holds after applying a league day: `day` (the league's market after the
// day's update) field for field, except the available counts. For each company the board's
// counts are carried through the day as the board's own update would carry them: a split (the
// day's split flag) doubles every kind, a crashed option, preferred or bond issue (its crash
// flag) becomes wholly available, a reborn company (the crash flag on its common stock) gets
// its built-in counts. Then whatever the league's total differs from the board's total so
// carried is added, so a board that joined with other totals comes into balance, and each
// count is kept within 0 and the league's total. Worked in 64 bits. `board` and `out` may not
// be the same. Uses the global `market` for a moment (the built-in values) and leaves it as
// it was.
void league_apply_market(const Market *board, const Market *day, Market *out);
