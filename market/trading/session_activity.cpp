#include "market/trading/session_activity.h"

#include <cstring>

#include "common/market_file.h"
#include "market/screens/session_state.h"
#include "market/trading/net_worth.h"
#include "market/trading/shared_data.h"

namespace {

// A new portfolio with its gifts, a margin call on every company with every kind sold, one
// run of reports: the most that can wait, with room for the saving entry itself.
ActivityEntry waiting[ACTIVITY_APPEND_MAX - 1];
int waiting_count = 0;

}   // namespace

void session_activity_entry(int type, int company, int kind, int32_t quantity, int32_t price,
                            ActivityEntry *entry) {
    activity_entry_begin(entry, type);
    std::memcpy(entry->name, player.name, NAME_SIZE);
    entry->name[NAME_SIZE - 1] = '\0';
    entry->company = (int16_t)company;
    entry->kind = (int16_t)kind;
    entry->quantity = quantity;
    entry->price = price;
    entry->cash = player.cash;
    std::memcpy(entry->record_date, shared_data_record_date(), DATE_SIZE);
    std::memcpy(entry->price_date, market.last_update, DATE_SIZE);
    entry->price_date[DATE_SIZE - 1] = '\0';
    static Player saved;
    activity_record_as_saved(&player, today, current_net_worth(&player), &saved);
    entry->digest_after = activity_record_digest(&saved);
}

void session_activity_note(int type, int company, int kind, int32_t quantity, int32_t price) {
    // Reports bought one after another are one entry: a caller may buy any number of them
    // before the next save.
    if (type == ACTIVITY_REPORT && waiting_count > 0 &&
        waiting[waiting_count - 1].type == ACTIVITY_REPORT &&
        waiting[waiting_count - 1].price == price) {
        ActivityEntry *last = &waiting[waiting_count - 1];
        int32_t count = last->quantity + quantity;
        session_activity_entry(type, company, kind, count, price, last);
        return;
    }
    if (waiting_count >= ACTIVITY_APPEND_MAX - 1)
        return;
    session_activity_entry(type, company, kind, quantity, price, &waiting[waiting_count++]);
}

const ActivityEntry *session_activity_waiting(int *count) {
    *count = waiting_count;
    return waiting;
}

void session_activity_clear() {
    waiting_count = 0;
}
