/*
 * Builds the market a board has after a league day: everything comes from the day's market except
 * the available counts, which are carried over from the board's own, company by company.
 */
#include "common/league/league_apply.h"

#include <initializer_list>

#include "common/default_market.h"
#include "common/market_file.h"
#include "common/saturate.h"

namespace {

// The built-in company at index, as a rebirth makes it.
Company built_in_company(int index) {
    // set_default_company writes into the global market, so the slot is saved first and put back
    // after.
    Company kept = market.companies[index];
    set_default_company(index);
    Company built = market.companies[index];
    market.companies[index] = kept;
    return built;
}

// Keeps total minus available, the part taken up. With total 1000, available 400, a split and a
// day total of 2500: 2000 and 800, then 800 + 500 = 1300.
void carry_counts(const Company *board, const Company *day, int index, int32_t *available) {
    int64_t total[KIND_COUNT], carried[KIND_COUNT];
    if (day->crash_flag[COMMON]) {
        Company built = built_in_company(index);
        for (int k = 0; k < KIND_COUNT; k++) {
            total[k] = built.total[k];
            carried[k] = built.available[k];
        }
    } else {
        for (int k = 0; k < KIND_COUNT; k++) {
            total[k] = board->total[k];
            carried[k] = board->available[k];
            if (day->split_flag) {
                total[k] = saturate_int32(2 * total[k]);
                carried[k] = saturate_int32(2 * carried[k]);
            }
        }
        // Runs after the split, so a crashed kind gets its doubled total back.
        for (int k : {OPTIONS, PREFERRED, BONDS})
            if (day->crash_flag[k])
                carried[k] = total[k];
    }
    for (int k = 0; k < KIND_COUNT; k++) {
        int64_t count = carried[k] + ((int64_t)day->total[k] - total[k]);
        if (count > day->total[k])
            count = day->total[k];
        if (count < 0)
            count = 0;
        available[k] = (int32_t)count;
    }
}

}   // namespace

// out must not be board: the first copy would overwrite the counts still to be read.
void league_apply_market(const Market *board, const Market *day, Market *out) {
    *out = *day;
    for (int c = 0; c < COMPANY_COUNT; c++)
        carry_counts(&board->companies[c], &day->companies[c], c, out->companies[c].available);
}
