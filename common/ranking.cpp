#include "common/ranking.h"

void ranking_clear(int32_t *net_worth, int64_t *position, int slots) {
    for (int i = 0; i < slots; i++) {
        net_worth[i] = -1;
        position[i] = 0;
    }
}

void ranking_offer(int32_t *net_worth, int64_t *position, int slots, int32_t worth,
                   int64_t where) {
    if (slots <= 0 || worth <= net_worth[slots - 1])
        return;
    if (worth > net_worth[0]) {
        // Richer than all: every place moves down one (the common case of a file whose worths
        // rise as it goes).
        for (int i = slots - 1; i > 0; i--) {
            net_worth[i] = net_worth[i - 1];
            position[i] = position[i - 1];
        }
        net_worth[0] = worth;
        position[0] = where;
        return;
    }
    // Moves up past every place strictly poorer, so equal worths stay in offer order.
    int i = slots - 1;
    while (i > 0 && worth > net_worth[i - 1]) {
        net_worth[i] = net_worth[i - 1];
        position[i] = position[i - 1];
        i--;
    }
    net_worth[i] = worth;
    position[i] = where;
}
