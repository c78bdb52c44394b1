// Booking the played session and scoring it, on the caller's record in memory. Saving it is
// shared_data.h's.
#include <cstring>

#include "common/market_file.h"
#include "common/saturate.h"
#include "market/session/session_end.h"
#include "market/trading/net_worth.h"

void book_session(Player *record, const char *date, int start, int now) {
    // A time of day below the start means midnight was passed: start 86000 and now 100 give 100 +
    // 86400 - 86000 = 500 seconds. The 64-bit sum reaches saturate_int32 before it can wrap.
    int64_t length = now < start ? (int64_t)now + 86400 - start : (int64_t)now - start;
    record->time_used = saturate_int32((int64_t)record->time_used + length);
    record->calls_today = saturate_int16((int64_t)record->calls_today + 1);
    std::memcpy(record->last_played, date, DATE_SIZE);
    record->reserved = now;
}

void score_holdings(Player *record, int32_t starting, int32_t *start, int32_t *current) {
    *current = current_net_worth(record);
    // Runs over all companies and kinds, held or not, so every last_price ends up equal to
    // price[..][0].
    for (int k = 0; k < COMPANY_COUNT; k++) {
        Holding *h = &record->holdings[k];
        for (int t = 0; t < KIND_COUNT; t++) {
            h->crash_count[t] = 0;
            h->last_price[t] = market.companies[k].price[t][0];
        }
    }
    *start = starting;
    record->net_worth = *current;
}
