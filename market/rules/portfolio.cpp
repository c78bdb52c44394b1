// A new portfolio and its opening gift.
#include "market/rules/portfolio.h"

#include <cstring>

#include "common/saturate.h"

const OpeningGift OPENING_GIFTS[OPENING_GIFT_COUNT] = {{0, 1500}, {7, 250}};

void fresh_portfolio(Player *record, const char *name, const Market *priced) {
    std::memset(record->name, 0, sizeof record->name);
    // At most NAME_SIZE - 1 bytes are copied over the zeros just written, so a longer name is cut
    // and still ends in a zero.
    std::memcpy(record->name, name, strnlen(name, NAME_SIZE - 1));
    std::memcpy(record->last_played, NEVER_DATE, DATE_SIZE);
    std::memcpy(record->last_traded, NEVER_DATE, DATE_SIZE);
    record->reserved = 0;
    record->net_worth = 0;
    record->time_used = 0;
    record->calls_today = 0;
    record->cash = NEW_PLAYER_CASH;
    for (int k = 0; k < COMPANY_COUNT; k++) {
        Holding *h = &record->holdings[k];
        for (int t = 0; t < KIND_COUNT; t++) {
            h->crash_count[t] = 0;
            h->last_price[t] = priced->companies[k].price[t][0];
            h->held[t] = 0;
        }
        h->split_count = 0;
        h->short_shares = 0;
        h->short_price = 0;
    }
}

int32_t opening_gift(Player *record, int index, Company *company, int32_t cash_instead) {
    // The test is strict, so a gift never takes the last share: with 11 available 1 is left, with
    // exactly 10 the cash is given.
    if (company->available[COMMON] > GIFT_SHARES) {
        company->available[COMMON] -= GIFT_SHARES;
        // The count is set, not added to, which relies on the empty holding that fresh_portfolio
        // leaves.
        record->holdings[index].held[COMMON] = GIFT_SHARES;
        return GIFT_SHARES;
    }
    record->cash += cash_instead;
    return 0;
}

namespace {

void give_back(int32_t *available, int64_t units) {
    *available = saturate_int32((int64_t)*available + units);
}

}   // namespace

// The record keeps its holdings, so a second call for it would add the same units again.
void give_back_holdings(const Player *record, Market *counts) {
    for (int k = 0; k < COMPANY_COUNT; k++) {
        Company *c = &counts->companies[k];
        const Holding *h = &record->holdings[k];
        give_back(&c->available[OPTIONS], h->held[OPTIONS]);
        // Selling short takes the shares out of the available common, so they return with the held
        // ones: 100 held and 50 short give back 150.
        give_back(&c->available[COMMON], (int64_t)h->held[COMMON] + h->short_shares);
        give_back(&c->available[PREFERRED], h->held[PREFERRED]);
        give_back(&c->available[BONDS], h->held[BONDS]);
    }
}
