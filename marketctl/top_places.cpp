#include "marketctl/top_places.h"

#include <algorithm>

namespace {

// a ranks below b: less worth, or as much and offered later.
bool ranks_below(const TopPlace &a, const TopPlace &b) {
    return a.net_worth != b.net_worth ? a.net_worth < b.net_worth : a.record > b.record;
}

// The heap's order: the place that ranks lowest comes first.
bool heap_order(const TopPlace &a, const TopPlace &b) {
    return ranks_below(b, a);
}

}   // namespace

void top_places_start(TopPlaces *places, int count) {
    places->count = count < 1 ? 1 : count;
    places->heap.clear();
}

namespace {

// Puts `place` at the top of the full heap, over the last place, and lets it sink to where
// it belongs.
void replace_last(std::vector<TopPlace> *heap, TopPlace place) {
    size_t n = heap->size(), at = 0;
    TopPlace *h = heap->data();
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= n)
            break;
        if (child + 1 < n && heap_order(h[child], h[child + 1]))
            child++;   // the lower of the two
        if (!heap_order(place, h[child]))
            break;
        h[at] = h[child];
        at = child;
    }
    h[at] = place;
}

}   // namespace

void top_places_offer(TopPlaces *places, int32_t net_worth, int64_t record) {
    std::vector<TopPlace> &heap = places->heap;
    if ((int)heap.size() < places->count) {
        if (net_worth < 0)
            return;
        heap.push_back({net_worth, record});
        std::push_heap(heap.begin(), heap.end(), heap_order);
        return;
    }
    if (net_worth > heap[0].net_worth)   // equal: the later record never ranks above
        replace_last(&heap, {net_worth, record});
}

std::vector<TopPlace> top_places_ranked(const TopPlaces &places) {
    std::vector<TopPlace> ranked = places.heap;
    std::sort(ranked.begin(), ranked.end(),
              [](const TopPlace &a, const TopPlace &b) { return ranks_below(b, a); });
    return ranked;
}
