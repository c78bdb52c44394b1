// What the caller's record is worth: at the prices it last saw, or at today's.
#include "market/trading/net_worth.h"

#include "common/market_file.h"
#include "common/saturate.h"

int32_t starting_net_worth(const Player *record) {
    int64_t worth = record->cash;
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            worth += (int64_t)record->holdings[k].last_price[t] * record->holdings[k].held[t];
    return saturate_int32(worth);
}

int32_t current_net_worth(const Player *record) {
    int64_t worth = record->cash;
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            worth += (int64_t)market.companies[k].price[t][0] * record->holdings[k].held[t];
    return saturate_int32(worth);
}
