// The fixed table from which the daily update takes each security's price step.
#pragma once

#include <cstdint>

// Dollars added to the current price of a security of the given kind (SecurityKind) of a
// company of the given type in one daily update. 0 (no step) for a company type outside 0..2,
// a general trend outside 0..9 or a kind outside 0..3. A security trend below 0 uses the
// table's column 0 and one above 7 its column 7.
int32_t price_step(int company_type, int kind, int general_trend, int trend);
