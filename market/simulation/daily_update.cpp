// The daily market update.
#include "market/simulation/daily_update.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/default_market.h"
#include "common/market_file.h"
#include "common/records.h"
#include "common/saturate.h"
#include "market/simulation/price_steps.h"

int drift(int value, int low, int mid_low, int mid_high, int high) {
    int r = rand() & 31;
    int64_t v = value;
    if (r <= 1)
        v -= 2;
    else if (r <= 9)
        v -= 1;
    else if (r <= 21) {
        if (v < mid_low)
            v += 1;
        else if (v > mid_high)
            v -= 1;
    } else if (r <= 29)
        v += 1;
    else
        v += 2;
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    return (int)v;
}

namespace {

bool offered(const Company *c, int kind) {
    return c->total[kind] != 0;
}

void shift_history(Company *c) {
    for (int k = 0; k < KIND_COUNT; k++)
        for (int d = PRICE_DAYS - 1; d >= 1; d--)
            c->price[k][d] = c->price[k][d - 1];
}

void step_prices(Company *c, int general_trend) {
    for (int k = 0; k < KIND_COUNT; k++) {
        if (!offered(c, k))
            continue;
        int32_t step = price_step(c->company_type, k, general_trend, c->trend[k]);
        c->price[k][0] = saturate_int16((int64_t)c->price[k][0] + step);
    }
}

// Options are worth at most half a common share, but never less than what converting one
// into a share gains (the floor is applied last and wins); preferred shares are worth at least
// a common share and a bond at least five.
void tie_to_common(Company *c) {
    if (!offered(c, COMMON))
        return;
    int64_t common = c->price[COMMON][0];
    if (offered(c, OPTIONS)) {
        int16_t *option = &c->price[OPTIONS][0];
        if (*option > common / 2)
            *option = saturate_int16(common / 2);
        int64_t gain = common - c->conversion_price;
        if (common >= c->conversion_price && *option < gain)
            *option = saturate_int16(gain);
    }
    if (offered(c, PREFERRED) && common > c->price[PREFERRED][0])
        c->price[PREFERRED][0] = saturate_int16(common);
    if (offered(c, BONDS) && 5 * common > c->price[BONDS][0])
        c->price[BONDS][0] = saturate_int16(5 * common);
}

void clear_flags(Company *c) {
    for (int k = 0; k < KIND_COUNT; k++)
        c->crash_flag[k] = 0;
    c->split_flag = 0;
}

// A split doubles every issue and halves today's prices, an odd price rounding up; the older
// history keeps its pre-split values.
void split_if_due(Company *c) {
    if (!offered(c, COMMON) || c->price[COMMON][0] < c->split_price)
        return;
    c->split_flag = 1;
    for (int k = 0; k < KIND_COUNT; k++) {
        c->total[k] = saturate_int32(2 * (int64_t)c->total[k]);
        c->available[k] = saturate_int32(2 * (int64_t)c->available[k]);
        c->price[k][0] = saturate_int16(((int32_t)c->price[k][0] + 1) / 2);
    }
}

// A crashed option, preferred or bond issue is taken back whole and restarts at its initial
// price with a flat history.
void crash_if_worthless(Company *c, int kind) {
    if (!offered(c, kind) || c->price[kind][0] > 0)
        return;
    c->crash_flag[kind] = 1;
    c->available[kind] = c->total[kind];
    for (int d = 0; d < PRICE_DAYS; d++)
        c->price[kind][d] = c->initial_price[kind];
    c->trend[kind] = 5;
}

// A company whose common stock is worthless is rebuilt from its built-in values, and every
// security it then offers counts as crashed.
void rebirth_if_worthless(int index) {
    Company *c = &market.companies[index];
    if (!offered(c, COMMON) || c->price[COMMON][0] > 0)
        return;
    set_default_company(index);
    for (int k = 0; k < KIND_COUNT; k++)
        if (offered(c, k))
            c->crash_flag[k] = 1;
}

void move_company(int index) {
    Company *c = &market.companies[index];
    shift_history(c);
    step_prices(c, market.general_trend);
    tie_to_common(c);
    clear_flags(c);
    split_if_due(c);
    crash_if_worthless(c, OPTIONS);
    rebirth_if_worthless(index);
    crash_if_worthless(c, PREFERRED);
    crash_if_worthless(c, BONDS);
}

void drift_trends(Company *c) {
    for (int k = 0; k < KIND_COUNT; k++)
        if (offered(c, k))
            c->trend[k] = (int16_t)drift(c->trend[k], 0, 3, 4, 7);
}

}   // namespace

int update_market_on(const char *date, bool move_prices) {
    for (int i = 0; i < COMPANY_COUNT; i++) {
        if (move_prices)
            move_company(i);
        drift_trends(&market.companies[i]);
    }
    market.general_trend = (int16_t)drift(market.general_trend, 0, 4, 5, 9);
    memset(market.last_update, 0, sizeof market.last_update);
    memcpy(market.last_update, date, strnlen(date, sizeof market.last_update - 1));
    return 0;
}
