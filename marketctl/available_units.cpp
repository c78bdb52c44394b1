#include "marketctl/available_units.h"

#include <cstdint>

void set_available_from_holdings(Market *image, const HeldUnits &units, int first_company) {
    for (int c = first_company; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++) {
            int64_t left = (int64_t)image->companies[c].total[k] - units.held[c][k] -
                           (k == COMMON ? units.short_shares[c] : 0);
            image->companies[c].available[k] = (int32_t)(left < 0 ? 0 : left);
        }
}
