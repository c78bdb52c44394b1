/*
 * Works out what the market can still offer by subtracting the players' holdings from each
 * company's issued units.
 */
#include "marketctl/available_units.h"

int32_t available_from_holdings(int64_t total, int64_t held, int64_t short_shares) {
    int64_t left = total - held - short_shares;
    // With 1000 issued, 900 held and 200 sold short, left is -100 and 0 is returned.
    return (int32_t)(left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : left);
}

void set_available_from_holdings(Market *image, const HeldUnits &units, int first_company) {
    for (int c = first_company; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            image->companies[c].available[k] =
                available_from_holdings(image->companies[c].total[k], units.held[c][k],
                                        k == COMMON ? units.short_shares[c] : 0);
}
