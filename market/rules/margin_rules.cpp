// The arithmetic of a margin call, apart from its screen.
#include "market/rules/margin_rules.h"

#include "common/saturate.h"

// The broker calls once the stock has risen 60%, 40% or 20% above the short price, the
// cheaper the stock the more room it is given.
int margin_call_applies(const Company *company, const Holding *holding) {
    if (holding->short_shares <= 0)
        return 0;
    const int sp = holding->short_price;
    int trigger;
    if (sp < 30)
        trigger = sp * 8 / 5;
    else if (sp < 80)
        trigger = sp * 7 / 5;
    else
        trigger = sp * 6 / 5;
    return company->price[COMMON][0] >= trigger;
}

namespace {

void add_to(int32_t *count, int64_t amount) {
    *count = saturate_int32((int64_t)*count + amount);
}

}   // namespace

int64_t margin_buy_back(Company *company, Holding *holding, int32_t *cash) {
    const int64_t shares = holding->short_shares;
    add_to(cash, ((int64_t)holding->short_price * shares) / 2);   // the deposit
    const int64_t cost = (int64_t)company->price[COMMON][0] * shares;
    holding->short_shares = 0;
    add_to(&company->available[COMMON], shares);
    return cost;
}

int32_t margin_sale(Company *company, Holding *holding, int kind, int32_t *cash) {
    const int32_t count = holding->held[kind];
    if (count <= 0)
        return 0;
    add_to(cash, (int64_t)count * company->price[kind][0]);
    add_to(&company->available[kind], count);
    holding->held[kind] = 0;
    return count;
}

int margin_settle(int32_t *cash, int64_t due) {
    if (*cash < due) {
        *cash = 0;
        return 1;
    }
    *cash = saturate_int32((int64_t)*cash - due);
    return 0;
}
