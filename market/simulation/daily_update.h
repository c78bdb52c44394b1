// The once-a-day movement of the market.
#pragma once

// Runs the whole daily update on `market` for the date `today`; with move_prices false (a
// fresh market) only the trends drift and the date is stamped. Returns 0.
int update_market(bool move_prices);

// One random step of a trend within low..high; the update's only source of randomness.
int drift(int value, int low, int mid_low, int mid_high, int high);
