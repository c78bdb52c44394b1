// The answer to the quantity prompt of a transaction.
#include <cctype>

#include "market/trading/trading.h"

int parse_quantity(const char *line, int32_t maximum, int32_t *quantity) {
    if (line[0] == '\0') {
        *quantity = maximum;
        return QUANTITY_OK;
    }
    const unsigned char *p = (const unsigned char *)line;
    while (std::isspace(*p)) p++;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // A number too large for the counts is refused rather than wrapped into a small one;
    // accumulating stops once it is past any legal quantity.
    int64_t value = 0;
    int too_large = 0;
    for (; std::isdigit(*p); p++) {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) {
            too_large = 1;
            break;
        }
    }
    if (too_large) return QUANTITY_ILLEGAL;
    if (negative) value = -value;
    if (value < 0 || value > maximum) return QUANTITY_ILLEGAL;
    *quantity = (int32_t)value;
    return QUANTITY_OK;
}
