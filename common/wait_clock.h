// Bounded waiting for a file another copy of the game holds for a moment.
#pragma once

#include <cstdint>

// Milliseconds on a clock that never jumps (not the time of day).
int64_t wait_clock_ms();

// Sleeps about the given milliseconds (interrupted sleeps are resumed).
void wait_pause_ms(int milliseconds);
