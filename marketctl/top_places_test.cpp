// The places of any length rank as the bulletin's own ranking does.
#include <gtest/gtest.h>

#include <random>

#include "common/ranking.h"
#include "marketctl/top_places.h"

namespace {

TEST(TopPlaces, RankAsTheBulletinsRanking) {
    // The narrow ranges force ties; other cases leave places free (2 records for 3 places) or
    // offer only -1, which must take none.
    const struct {
        int places, records;
        int32_t lowest, highest;   // net worths drawn from, many equal
    } cases[] = {
        {10, 500, -20, 40}, {1, 200, -5, 5},     {3, 2, -1, 1},       {50, 1000, -100, 60},
        {10, 300, -1, -1},  {400, 300, -10, 10}, {10, 2000, 0, 2000},
    };
    // The fixed seed makes a failing case repeat on the next run.
    std::mt19937 random(7);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.places) + " places, " + std::to_string(c.records) +
                     " records");
        std::vector<int32_t> worth((size_t)c.places);
        std::vector<int64_t> position((size_t)c.places);
        ranking_clear(worth.data(), position.data(), c.places);
        TopPlaces places;
        top_places_start(&places, c.places);
        std::uniform_int_distribution<int32_t> draw(c.lowest, c.highest);
        for (int r = 0; r < c.records; r++) {
            int32_t w = draw(random);
            ranking_offer(worth.data(), position.data(), c.places, w, r);
            top_places_offer(&places, w, r);
        }
        std::vector<TopPlace> ranked = top_places_ranked(places);
        size_t taken = 0;
        // -1 marks a free place here. It cannot be mistaken for a player's worth, since a negative
        // net worth takes no place.
        while (taken < (size_t)c.places && worth[taken] != -1)
            taken++;
        // Fatal on a mismatch, because the loop below indexes ranked up to taken.
        ASSERT_EQ(taken, ranked.size());
        for (size_t i = 0; i < taken; i++) {
            EXPECT_EQ(worth[i], ranked[i].net_worth) << i;
            // Only the record number shows whether equal net worths kept their file order.
            EXPECT_EQ(position[i], ranked[i].record) << i;
        }
    }
}

}   // namespace
