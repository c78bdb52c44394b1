// The companies' available units worked out from the players' holdings.
#pragma once

#include "common/records.h"
#include "marketctl/data_files.h"

// Sets the available units of each kind of every company from first_company on to what the
// records do not hold: the total less the units held and, for common stock, less the shares
// sold short; never below 0.
void set_available_from_holdings(Market *image, const HeldUnits &units, int first_company);
