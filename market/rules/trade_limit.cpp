// The checks of a transaction and the largest quantity it allows.
#include <cstddef>

#include "common/saturate.h"
#include "market/rules/trade_rules.h"

namespace {

const char *const NOT_TRADED[KIND_COUNT] = {
    "Sorry, that company does not trade options!",
    "Sorry, that company does not trade common stock!",
    "Sorry, that company does not trade preferred stock!",
    "Sorry, that company does not trade bonds!",
};

const char *const NOT_HELD[KIND_COUNT] = {
    "Sorry, you do not currently hold any options!",
    "Sorry, you do not currently hold any common shares!",
    "Sorry, you do not currently hold any preferred stocks!",
    "Sorry, you do not currently hold any bonds!",
};

// What the cash buys at `unit` dollars each. A unit cost of 0 (a price the sysop set to 0, or
// the half-price deposit of a $1 share) bounds nothing sensible, so it allows nothing.
int64_t affordable(int32_t cash, int64_t unit) {
    if (unit == 0) return 0;
    return (int64_t)cash / unit;
}

// The caps every purchase shares: at most half the issue held, at most what is available.
int64_t cap_to_issue(int64_t m, const Company *company, int security, int64_t held) {
    int64_t half = company->total[security] / 2;
    if (m + held > half) m = half - held;
    if (m > company->available[security]) m = company->available[security];
    return m;
}

// Buying back n shares sold short at sp, now at cp, brings in the deposit and the fall in
// price: (n + n / 2) * sp - n * cp.
int64_t buy_back_value(int64_t n, int64_t sp, int64_t cp) {
    return (n + n / 2) * sp - n * cp;
}

// The largest n below s whose buy-back the cash covers (cash + value >= 0), or -1 when none.
// For even n = 2k the value is k * d, for odd n = 2k + 1 it is k * d + (sp - cp), with
// d = 3 sp - 2 cp: linear in k for each parity, so each parity's best n follows directly
// instead of counting down through a position of perhaps millions of shares.
int64_t buy_back_below(int64_t cash, int64_t s, int64_t sp, int64_t cp) {
    const int64_t d = 3 * sp - 2 * cp;
    int64_t best = -1;
    for (int parity = 0; parity < 2; parity++) {
        int64_t top = s - 1 - parity;          // largest n of this parity below s
        if (top < 0) continue;
        int64_t k_top = top / 2;
        int64_t base = cash + parity * (sp - cp);
        int64_t k;
        if (d >= 0) {
            if (base + k_top * d < 0) continue;
            k = k_top;
        } else {
            if (base < 0) continue;
            k = base / -d;
            if (k > k_top) k = k_top;
        }
        if (2 * k + parity > best) best = 2 * k + parity;
    }
    return best;
}

int64_t buy_back_maximum(int32_t cash, const Holding *holding, int16_t cp) {
    int64_t s = holding->short_shares;
    if ((int64_t)cash + buy_back_value(s, holding->short_price, cp) >= 0) return s;
    return buy_back_below(cash, s, holding->short_price, cp);
}

}   // namespace

const char *trade_limit(int kind, int security, const Company *company,
                        const Holding *holding, int32_t cash, int32_t *maximum) {
    *maximum = 0;
    if (kind != TRADE_BUY && kind != TRADE_SELL) security = COMMON;
    if (security < 0 || security >= KIND_COUNT) return NOT_TRADED[COMMON];
    if (company->total[security] == 0) return NOT_TRADED[security];

    const int16_t cp = company->price[COMMON][0];
    int64_t m = 0;
    switch (kind) {
    case TRADE_BUY:
        m = affordable(cash, company->price[security][0]);
        m = cap_to_issue(m, company, security, holding->held[security]);
        break;
    case TRADE_SELL:
        if (holding->held[security] == 0) return NOT_HELD[security];
        m = holding->held[security];
        break;
    case TRADE_BUY_SHORT:
        if (holding->short_shares == 0) return "Sorry, you do not currently hold any short shares!";
        m = buy_back_maximum(cash, holding, cp);
        break;
    case TRADE_SELL_SHORT:
        if (holding->short_shares != 0) return "Sorry, you already hold short shares!";
        m = affordable(cash, cp / 2);
        m = cap_to_issue(m, company, COMMON, holding->held[COMMON]);
        break;
    case TRADE_OPTION:
        if (holding->held[OPTIONS] == 0) return NOT_HELD[OPTIONS];
        m = affordable(cash, company->conversion_price);
        m = cap_to_issue(m, company, COMMON, holding->held[COMMON]);
        if (m > holding->held[OPTIONS]) m = holding->held[OPTIONS];
        break;
    default:
        return NOT_TRADED[COMMON];
    }
    // More than half an issue held, or cash below 0 (both only through the sysop's editor),
    // gives a negative bound: offer 0 so the prompt can still be answered.
    if (m < 0) m = 0;
    *maximum = saturate_int32(m);
    return nullptr;
}
