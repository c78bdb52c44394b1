// The price-step table of the daily update.
#include "market/simulation/price_steps.h"

#include "common/records.h"

namespace {

// Whole dollars added to a security's price in one daily update, by
// [company type][kind][general trend][security trend]. Rows run from a bear market (general
// trend 0) to a bull market (9); within a row the step grows with the security's own trend.
// clang-format off
const int32_t PRICE_STEP[3][KIND_COUNT][10][8] = {
    {   // speculative
        {   // options
            {  -8,   -5,   -4,   -4,   -3,   -3,   -2,   -1},   // general trend 0
            {  -4,   -3,   -3,   -2,   -2,   -1,    0,    0},   // general trend 1
            {  -3,   -3,   -2,   -1,   -1,    0,    0,    0},   // general trend 2
            {  -3,   -2,   -1,   -1,    0,    1,    1,    2},   // general trend 3
            {  -2,   -2,   -1,    0,    0,    1,    2,    2},   // general trend 4
            {  -2,   -2,   -1,    0,    0,    1,    2,    2},   // general trend 5
            {  -2,   -2,   -1,    0,    1,    2,    3,    3},   // general trend 6
            {   0,    0,    1,    2,    2,    3,    5,    7},   // general trend 7
            {   0,    0,    1,    2,    3,    4,    5,    5},   // general trend 8
            {   0,    1,    2,    3,    3,    4,    4,    5},   // general trend 9
        },
        {   // common
            { -20,  -14,  -10,   -8,   -6,   -4,   -3,   -2},   // general trend 0
            { -10,   -8,   -6,   -4,   -3,   -2,   -1,    0},   // general trend 1
            {  -6,   -5,   -4,   -3,   -2,   -1,    0,    0},   // general trend 2
            {  -4,   -3,   -2,   -1,    1,    2,    3,    4},   // general trend 3
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 4
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 5
            {  -4,   -3,   -2,   -1,    1,    2,    3,    4},   // general trend 6
            {   0,    0,    1,    2,    3,    4,    5,    6},   // general trend 7
            {   0,    1,    2,    3,    4,    6,    8,   10},   // general trend 8
            {   2,    3,    4,    6,    8,   10,   14,   20},   // general trend 9
        },
        {   // preferred
            { -18,  -12,   -8,   -6,   -4,   -3,   -2,   -1},   // general trend 0
            {  -8,   -6,   -4,   -3,   -2,   -1,    0,    0},   // general trend 1
            {  -6,   -4,   -3,   -3,   -2,   -1,    0,    0},   // general trend 2
            {  -4,   -2,   -1,    0,    0,    2,    4,    5},   // general trend 3
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 4
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 5
            {  -4,   -3,   -1,    0,    0,    2,    4,    4},   // general trend 6
            {   0,    0,    1,    2,    3,    3,    4,    6},   // general trend 7
            {   0,    0,    1,    2,    3,    4,    6,    8},   // general trend 8
            {   1,    2,    3,    4,    6,    8,   12,   18},   // general trend 9
        },
        {   // bonds
            {-130, -100,  -70,  -40,  -30,  -20,  -10,   -5},   // general trend 0
            { -65,  -50,  -35,  -20,  -15,   -9,   -5,   -2},   // general trend 1
            { -40,  -25,  -20,  -15,  -10,   -7,   -3,   -1},   // general trend 2
            { -25,  -18,  -12,   -9,   -2,    3,   17,   22},   // general trend 3
            { -14,   -9,   -3,    0,    0,    3,    7,   12},   // general trend 4
            { -12,   -7,   -3,    0,    0,    3,    9,   14},   // general trend 5
            { -22,  -17,   -3,    2,    9,   12,   18,   25},   // general trend 6
            {   1,    3,    7,   10,   15,   20,   25,   40},   // general trend 7
            {   2,    5,    9,   15,   20,   35,   50,   65},   // general trend 8
            {   5,   10,   20,   30,   40,   70,  100,  130},   // general trend 9
        },
    },
    {   // mutual fund
        {   // options
            {  -4,   -3,   -2,   -1,   -1,    0,    0,    0},   // general trend 0
            {  -3,   -2,   -1,   -1,    0,    0,    0,    0},   // general trend 1
            {  -3,   -2,   -1,   -1,    0,    0,    0,    0},   // general trend 2
            {  -2,   -1,   -1,   -1,    0,    1,    1,    2},   // general trend 3
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 4
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 5
            {  -2,   -1,    0,    0,    0,    1,    1,    2},   // general trend 6
            {   0,    0,    0,    1,    1,    2,    3,    4},   // general trend 7
            {   0,    0,    1,    1,    2,    3,    4,    4},   // general trend 8
            {   0,    1,    1,    2,    3,    4,    4,    5},   // general trend 9
        },
        {   // common
            { -13,  -10,   -8,   -5,   -4,   -2,   -1,    0},   // general trend 0
            {  -7,   -5,   -4,   -3,   -2,   -1,    0,    0},   // general trend 1
            {  -5,   -3,   -2,   -2,   -1,   -1,    0,    0},   // general trend 2
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 3
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 4
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 5
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 6
            {   0,    0,    1,    2,    2,    3,    4,    6},   // general trend 7
            {   0,    0,    1,    2,    2,    4,    5,    7},   // general trend 8
            {   1,    2,    4,    5,    5,    7,    8,   12},   // general trend 9
        },
        {   // preferred
            { -11,   -9,   -6,   -3,   -2,   -1,   -1,    0},   // general trend 0
            {  -6,   -4,   -3,   -2,   -1,    0,    0,    0},   // general trend 1
            {  -4,   -3,   -2,   -1,   -1,    0,    0,    0},   // general trend 2
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 3
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 4
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 5
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 6
            {   0,    0,    0,    1,    2,    2,    3,    4},   // general trend 7
            {   0,    0,    0,    1,    3,    3,    4,    6},   // general trend 8
            {   0,    1,    2,    3,    4,    6,    8,   11},   // general trend 9
        },
        {   // bonds
            { -63,  -47,  -31,  -17,  -12,   -8,   -4,    0},   // general trend 0
            { -47,  -38,  -18,  -12,   -6,   -4,   -2,   -1},   // general trend 1
            { -20,  -14,  -10,   -6,   -4,   -2,    0,    0},   // general trend 2
            { -11,   -8,   -5,   -2,   -1,    1,    5,    9},   // general trend 3
            {  -8,   -4,   -1,    0,    0,    1,    4,    7},   // general trend 4
            {  -8,   -5,   -1,    0,    0,    3,    5,    9},   // general trend 5
            {  -9,   -6,   -3,    1,    4,    7,    9,   11},   // general trend 6
            {   0,    1,    3,    6,    8,   13,   18,   23},   // general trend 7
            {   1,    2,    4,    5,   12,   21,   35,   43},   // general trend 8
            {   2,    4,    7,    9,   17,   23,   32,   57},   // general trend 9
        },
    },
    {   // blue chip
        {   // options
            {  -5,   -4,   -3,   -2,   -2,   -1,   -1,    0},   // general trend 0
            {  -5,   -3,   -2,   -2,   -1,   -1,    0,    0},   // general trend 1
            {  -4,   -3,   -2,   -1,   -1,   -1,    0,    0},   // general trend 2
            {  -2,   -2,   -1,   -1,    0,    1,    1,    2},   // general trend 3
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 4
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 5
            {  -2,   -1,    0,    0,    0,    1,    1,    2},   // general trend 6
            {   0,    0,    0,    1,    1,    2,    3,    4},   // general trend 7
            {   0,    0,    1,    1,    2,    3,    4,    5},   // general trend 8
            {   0,    1,    1,    2,    3,    4,    4,    5},   // general trend 9
        },
        {   // common
            { -15,  -12,   -9,   -6,   -5,   -4,   -2,   -1},   // general trend 0
            {  -9,   -6,   -4,   -3,   -2,   -1,    0,    0},   // general trend 1
            {  -6,   -4,   -3,   -2,   -2,   -1,    0,    0},   // general trend 2
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 3
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 4
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 5
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 6
            {   0,    0,    1,    2,    2,    3,    4,    6},   // general trend 7
            {   0,    0,    1,    2,    3,    4,    6,    9},   // general trend 8
            {   1,    2,    4,    5,    6,    9,   12,   15},   // general trend 9
        },
        {   // preferred
            { -13,  -10,   -7,   -4,   -3,   -2,   -1,    0},   // general trend 0
            {  -7,   -5,   -3,   -2,   -1,    0,    0,    0},   // general trend 1
            {  -5,   -3,   -2,   -1,   -1,    0,    0,    0},   // general trend 2
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 3
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 4
            {  -2,   -1,    0,    0,    0,    0,    1,    2},   // general trend 5
            {  -3,   -2,   -1,    0,    0,    1,    2,    3},   // general trend 6
            {   0,    0,    0,    1,    2,    2,    3,    5},   // general trend 7
            {   0,    0,    0,    1,    2,    3,    5,    7},   // general trend 8
            {   0,    1,    2,    3,    4,    7,   10,   13},   // general trend 9
        },
        {   // bonds
            { -65,  -50,  -35,  -20,  -15,  -10,   -5,   -2},   // general trend 0
            { -47,  -40,  -23,  -15,   -7,   -4,   -2,   -1},   // general trend 1
            { -25,  -17,  -12,   -7,   -5,   -3,   -2,    0},   // general trend 2
            { -12,   -9,   -6,   -4,   -1,    1,    9,   11},   // general trend 3
            {  -7,   -5,   -1,    0,    0,    1,    5,    6},   // general trend 4
            {  -6,   -3,   -1,    0,    0,    1,    4,    7},   // general trend 5
            { -11,   -8,   -1,    1,    4,    6,    9,   12},   // general trend 6
            {   0,    1,    3,    5,    7,   12,   17,   25},   // general trend 7
            {   1,    2,    4,    7,   15,   27,   40,   48},   // general trend 8
            {   2,    5,   11,   16,   19,   27,   48,   65},   // general trend 9
        },
    },
};
// clang-format on

}   // namespace

int32_t price_step(int company_type, int kind, int general_trend, int trend) {
    if (company_type < 0 || company_type > 2 || general_trend < 0 || general_trend > 9)
        return 0;
    if (kind < 0 || kind >= KIND_COUNT)
        return 0;
    // The editor accepts trends up to 9 and a damaged file may hold anything; the table has
    // columns for 0 to 7 only.
    if (trend < 0)
        trend = 0;
    if (trend > 7)
        trend = 7;
    return PRICE_STEP[company_type][kind][general_trend][trend];
}
