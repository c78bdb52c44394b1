// The places of the top-ten bulletin's ranking (market/session/ranking.h), for any number
// of them: a record takes a place only with a net worth of 0 or more, and, once every place
// is taken, only with more than the last place's; equal net worths rank in the order the
// records were offered, file order. The bulletin's places shift down one by one, which costs
// as many moves as places for every record taken; here the places are a heap with the last
// place on top, so a million places cost no more than a few moves a record.
#pragma once

#include <cstdint>
#include <vector>

struct TopPlace {
    int32_t net_worth;
    int64_t record;   // record number in market.plr, from 0; the order of offering
};

struct TopPlaces {
    int count;                    // places
    std::vector<TopPlace> heap;   // taken places, the last place at [0]
};

// Empties the places; count is at least 1.
void top_places_start(TopPlaces *places, int count);

// Offers one record. Records are offered in file order.
void top_places_offer(TopPlaces *places, int32_t net_worth, int64_t record);

// The places taken, best first.
std::vector<TopPlace> top_places_ranked(const TopPlaces &places);
