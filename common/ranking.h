// The ranking of the richest players, as the top-ten bulletin and the sysop's tool list them.
//
// A record is a candidate only when its net worth is greater than the last place's (an empty
// place holds -1, so a net worth of -1 or less is never listed), and it goes in after every
// record of equal worth: ties keep the order in which the records were offered, file order.
#pragma once

#include <cstdint>

// Empties the `slots` places: net_worth -1, position 0.
void ranking_clear(int32_t *net_worth, int64_t *position, int slots);

// Offers one record (its net worth and byte position in market.plr) to the places
// net_worth[0..slots-1] and position[0..slots-1], best first. A record that gets a place
// pushes the last one out.
void ranking_offer(int32_t *net_worth, int64_t *position, int slots, int32_t worth,
                   int64_t where);
