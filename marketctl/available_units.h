// The companies' available units worked out from the players' holdings.
#pragma once

#include <cstdint>

#include "common/records.h"
#include "marketctl/data_files.h"

// What is left of total units for the market to offer when the players hold held and, for
// common stock, have sold short_shares short: never below 0, nor above what an int32_t holds
// (damaged records may hold negative counts).
int32_t available_from_holdings(int64_t total, int64_t held, int64_t short_shares);

// Sets the available units of each kind of every company from first_company on to what the
// records do not hold (available_from_holdings).
void set_available_from_holdings(Market *image, const HeldUnits &units, int first_company);
