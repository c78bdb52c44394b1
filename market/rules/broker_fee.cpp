// Whether the cash pays for broker's reports.
#include "market/rules/broker_fee.h"

int broker_fees_payable(int32_t cash, int64_t reports) {
    return reports >= 1 && (int64_t)cash >= reports * BROKER_FEE;
}
