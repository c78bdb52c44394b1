// The net worth of the session's records at the session's market.
#pragma once

#include <cstdint>

#include "common/records.h"
#include "market/rules/net_worth.h"

// The cash and everything held at today's prices (the image's): the net worth a session ends
// with.
int32_t current_net_worth(const Player *record);
