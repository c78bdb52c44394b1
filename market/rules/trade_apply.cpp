// Applying a checked quantity to the player's cash and holding and to the company.
#include "common/saturate.h"
#include "market/rules/trade_rules.h"

namespace {

void add_to(int32_t *count, int64_t amount) {
    *count = saturate_int32((int64_t)*count + amount);
}

}   // namespace

void trade_apply(int kind, int security, Company *company, Holding *holding, int32_t *cash,
                 int32_t quantity) {
    const int64_t q = quantity;
    const int64_t cp = company->price[COMMON][0];
    switch (kind) {
    case TRADE_BUY:
        add_to(cash, -q * company->price[security][0]);
        add_to(&holding->held[security], q);
        add_to(&company->available[security], -q);
        break;
    case TRADE_SELL:
        add_to(cash, q * company->price[security][0]);
        add_to(&holding->held[security], -q);
        add_to(&company->available[security], q);
        break;
    case TRADE_BUY_SHORT: {
        // The deposit paid at the short price comes back, and the fall in price since is
        // gained (a rise is paid); short_price stays for the shares still short.
        const int64_t sp = holding->short_price;
        add_to(cash, (q * sp) / 2 + q * sp - q * cp);
        add_to(&holding->short_shares, -q);
        add_to(&company->available[COMMON], q);
        break;
    }
    case TRADE_SELL_SHORT:
        // Only a deposit of half the current price per share is taken now.
        add_to(cash, -q * (cp / 2));
        holding->short_shares = quantity;
        holding->short_price = company->price[COMMON][0];
        add_to(&company->available[COMMON], -q);
        break;
    case TRADE_OPTION:
        add_to(cash, -q * company->conversion_price);
        add_to(&holding->held[OPTIONS], -q);
        add_to(&holding->held[COMMON], q);
        add_to(&company->available[OPTIONS], q);
        add_to(&company->available[COMMON], -q);
        break;
    default:
        break;
    }
}
