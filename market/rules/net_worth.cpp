// What a record is worth: at the prices it last saw, or at a market's.
#include "market/rules/net_worth.h"

#include "common/saturate.h"

int32_t starting_net_worth(const Player *record) {
    int64_t worth = record->cash;
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            worth += (int64_t)record->holdings[k].last_price[t] * record->holdings[k].held[t];
    return saturate_int32(worth);
}

int32_t net_worth_at(const Player *record, const Market *priced) {
    int64_t worth = record->cash;
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            worth += (int64_t)priced->companies[k].price[t][0] * record->holdings[k].held[t];
    return saturate_int32(worth);
}
