/*
 * Performs a three-way merge of market records: what one copy changed between its base and its
 * image is carried into the stored market. Edited fields replace the stored value, while share
 * counts add their difference, so trades by several copies add up. The change test runs the same
 * merge on a copy of the base, so both follow one set of rules.
 */
#include "common/market_merge.h"

#include <cstring>

#include "common/saturate.h"

namespace {

template <typename T>
void take_changed(const T &base, const T &image, T &stored) {
    if (std::memcmp(&base, &image, sizeof(T)) != 0)
        stored = image;
}

// Chosen over the single-value form for arrays, so elements are merged one by one and an edit to
// one leaves another copy's change to its neighbour in place.
template <typename T, int N>
void take_changed(const T (&base)[N], const T (&image)[N], T (&stored)[N]) {
    for (int i = 0; i < N; i++)
        take_changed(base[i], image[i], stored[i]);
}

// Text is taken whole, never byte by byte, so two edits cannot blend into one string. Bytes after
// the NUL count as a difference too.
void take_text(const char *base, const char *image, char *stored, int width) {
    if (std::memcmp(base, image, (size_t)width) != 0)
        std::memcpy(stored, image, (size_t)width);
}

void merge_company(const Company &base, const Company &image, Company &stored) {
    take_text(base.symbol, image.symbol, stored.symbol, SYMBOL_SIZE);
    take_text(base.name, image.name, stored.name, NAME_SIZE);
    for (int line = 0; line < HISTORY_LINES; line++)
        take_text(base.history[line], image.history[line], stored.history[line], HISTORY_WIDTH);
    take_changed(base.company_type, image.company_type, stored.company_type);
    take_changed(base.crash_flag, image.crash_flag, stored.crash_flag);
    take_changed(base.split_flag, image.split_flag, stored.split_flag);
    take_changed(base.total, image.total, stored.total);
    for (int k = 0; k < KIND_COUNT; k++) {
        // With base 100, image 70 and stored 90, this copy bought 30 and another 10, giving 90 +
        // 70 - 100 = 60. The sum is made in 64 bits so it cannot overflow before it is clamped.
        int64_t moved = (int64_t)stored.available[k] + image.available[k] - base.available[k];
        stored.available[k] = saturate_int32(moved < 0 ? 0 : moved);
    }
    take_changed(base.initial_price, image.initial_price, stored.initial_price);
    for (int k = 0; k < KIND_COUNT; k++)
        take_changed(base.price[k], image.price[k], stored.price[k]);
    take_changed(base.trend, image.trend, stored.trend);
    take_changed(base.conversion_price, image.conversion_price, stored.conversion_price);
    take_changed(base.split_price, image.split_price, stored.split_price);
    take_changed(base.bond_value, image.bond_value, stored.bond_value);
}

}   // namespace

void market_merge(const Market *base, const Market *image, Market *stored) {
    take_changed(base->general_trend, image->general_trend, stored->general_trend);
    for (int i = 0; i < COMPANY_COUNT; i++)
        merge_company(base->companies[i], image->companies[i], stored->companies[i]);
}

int market_changed(const Market *base, const Market *image) {
    // Starting from the base, the merge alters the copy only where the image differs in a merged
    // field. The date is not merged, so a new date alone does not count.
    Market copy = *base;
    market_merge(base, image, &copy);
    return std::memcmp(&copy, base, sizeof copy) != 0;
}
