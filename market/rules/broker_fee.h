// The broker's fee: what one report costs, and whether the cash pays for a run of them.
#pragma once

#include <cstdint>

constexpr int32_t BROKER_FEE = 30;

// 1 when the cash pays `reports` reports bought one after another (each needs the fee in
// hand when it is bought), else 0. Fewer than one report is never paid for.
int broker_fees_payable(int32_t cash, int64_t reports);
