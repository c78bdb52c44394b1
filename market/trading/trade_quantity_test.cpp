#include <gtest/gtest.h>

#include "market/trading/trading.h"

namespace {

TEST(ParseQuantity, ReadsASignedDigitPrefixWithinTheMaximum) {
    const struct { const char *line; int32_t maximum; int result; int32_t quantity; } cases[] = {
        {"", 37, QUANTITY_OK, 37},              // Enter takes the offered maximum
        {"", 0, QUANTITY_OK, 0},
        {"5", 37, QUANTITY_OK, 5},
        {"37", 37, QUANTITY_OK, 37},
        {"38", 37, QUANTITY_ILLEGAL, 0},
        {"   12", 37, QUANTITY_OK, 12},
        {"\t9", 37, QUANTITY_OK, 9},
        {"+3", 37, QUANTITY_OK, 3},
        {"-0", 37, QUANTITY_OK, 0},
        {"-1", 37, QUANTITY_ILLEGAL, 0},
        {"12abc", 37, QUANTITY_OK, 12},         // digits then letters: the digits count
        {"abc", 37, QUANTITY_OK, 0},            // no number at all: nothing traded
        {" ", 37, QUANTITY_OK, 0},
        {"- 5", 37, QUANTITY_OK, 0},
        {"~TIME_WARNING", 37, QUANTITY_OK, 0},  // the warning's marker abandons the trade
        {"2147483647", INT32_MAX, QUANTITY_OK, INT32_MAX},
        {"2147483648", INT32_MAX, QUANTITY_ILLEGAL, 0},
        {"4294967301", INT32_MAX, QUANTITY_ILLEGAL, 0},   // 2^32 + 5 must not wrap to 5
        {"18446744073709551621", INT32_MAX, QUANTITY_ILLEGAL, 0},   // 2^64 + 5
        {"-4294967295", INT32_MAX, QUANTITY_ILLEGAL, 0},  // would wrap to 1
        {"00000000000000000000007", 37, QUANTITY_OK, 7},
    };
    for (const auto &c : cases) {
        int32_t quantity = -99;
        EXPECT_EQ(c.result, parse_quantity(c.line, c.maximum, &quantity)) << '"' << c.line << '"';
        if (c.result == QUANTITY_OK) {
            EXPECT_EQ(c.quantity, quantity) << '"' << c.line << '"';
        }
    }
}

}  // namespace
