/*
 * Reads the monotonic clock in milliseconds and sleeps through signal interruptions, with
 * nanosleep storing the unslept time in left for the next try.
 */
#include "common/wait_clock.h"

#include <cerrno>
#include <ctime>

int64_t wait_clock_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void wait_pause_ms(int milliseconds) {
    if (milliseconds <= 0)
        return;
    struct timespec left = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
