// A record's worth at the session's image of the market.
#include "market/trading/net_worth.h"

#include "common/market_file.h"

int32_t current_net_worth(const Player *record) {
    return net_worth_at(record, &market);
}
