/*
 * Checks the ranking against a plain model: the same random records go through ranking_clear and
 * ranking_offer on one side, and through a filter, a stable sort and a cut on the other. The two
 * lists of positions must agree. Since a position identifies its record, two tied records in the
 * wrong order show up although their worths are equal.
 */
#include "common/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "market/session/session_end.h"

namespace {

struct Offered {
    int32_t worth;
    int64_t position;
};

// What the ranking must be: the records worth 0 or more, richest first, equal worths in
// file order, cut to the places.
std::vector<int64_t> expected_positions(std::vector<Offered> records, int slots) {
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const Offered &r) { return r.worth < 0; }),
                  records.end());
    // Stable, because equal worths must stay in file order; a plain sort could swap them.
    std::stable_sort(records.begin(), records.end(),
                     [](const Offered &a, const Offered &b) { return a.worth > b.worth; });
    std::vector<int64_t> out;
    for (int i = 0; i < slots && i < (int)records.size(); i++)
        out.push_back(records[i].position);
    return out;
}

std::vector<int64_t> ranked_positions(const std::vector<Offered> &records, int slots) {
    std::vector<int32_t> worth((size_t)slots);
    std::vector<int64_t> position((size_t)slots);
    // Must come before the offers: the vectors start as zeros, and 0 is a worth a record may have,
    // while an empty place is told by -1.
    ranking_clear(worth.data(), position.data(), slots);
    for (const Offered &r : records)
        ranking_offer(worth.data(), position.data(), slots, r.worth, r.position);
    std::vector<int64_t> out;
    // With 400 places for 300 records some stay empty, so reading stops at the first -1.
    for (int i = 0; i < slots && worth[(size_t)i] != -1; i++)
        out.push_back(position[(size_t)i]);
    return out;
}

// Many worths drawn from a few values (so ties abound), negatives and -1 among them.
std::vector<Offered> drawn(unsigned seed, int count) {
    std::srand(seed);
    std::vector<Offered> records;
    // Worths run from -200 to 600 in steps of 100; a remainder of 2 gives 0, the lowest worth
    // still ranked.
    for (int i = 0; i < count; i++)
        records.push_back({(int32_t)(std::rand() % 9) * 100 - 200, (int64_t)i * 556});
    return records;
}

TEST(Ranking, AnyNumberOfPlacesIsTheStableOrderOfWorthsOfZeroOrMore) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::vector<Offered> records = drawn(seed, 300);
        for (int slots : {1, 3, 10, 25, 299, 400})
            EXPECT_EQ(expected_positions(records, slots), ranked_positions(records, slots))
                << "seed " << seed << ", " << slots << " places";
    }
}

// The bulletin's ten are the first ten of any longer ranking.
TEST(Ranking, TheTopTenIsTheHeadOfALongerRanking) {
    std::vector<Offered> records = drawn(7, 500);
    TopTen table;
    top_ten_clear(&table);
    for (const Offered &r : records)
        top_ten_offer(&table, r.worth, r.position);
    std::vector<int64_t> ten;
    for (int i = 0; i < 10; i++)
        if (table.net_worth[i] != -1)
            ten.push_back(table.position[i]);
    std::vector<int64_t> longer = ranked_positions(records, 40);
    // Were fewer than ten ranked, this would pad with zeros and the comparison would fail.
    longer.resize(10);
    EXPECT_EQ(longer, ten);
}

}  // namespace
