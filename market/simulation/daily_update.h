// The once-a-day movement of the market.
#pragma once

// Runs the whole daily update on `market` and stamps it with `date`: for each company in
// order the ten-day histories shift, every offered security takes its step from the price
// table, options, preferred shares and bonds are tied to the common price, the stock splits
// 2 for 1 at its split price, securities at 0 or below crash (a common crash rebuilds the
// company from its built-in values), and the crash and split flags of the day are raised;
// then every offered security's trend drifts, the general trend last. With move_prices false
// (the first run, on the built-in market) only the trends drift and the date is stamped.
// Prices are kept within the int16 range and counts within int32. Uses rand(): exactly one
// value per drifted trend, in that order. Returns 0.
int update_market_on(const char *date, bool move_prices);

// One random step of a trend within low..high, from one rand() value r = rand() & 31:
// r 0-1 value - 2; r 2-9 value - 1; r 10-21 a pull into mid_low..mid_high (value + 1 below
// mid_low, value - 1 above mid_high, else unchanged); r 22-29 value + 1; r 30-31 value + 2.
// The result is raised to low, then cut to high.
int drift(int value, int low, int mid_low, int mid_high, int high);
