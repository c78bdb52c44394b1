// The question before the sign-on for a caller whose terminal is smaller than the game's
// 80 x 24 screen.
#pragma once

constexpr int GAME_COLUMNS = 80;
constexpr int GAME_ROWS = 24;

// When the caller's terminal size is known and below 80 columns or 24 rows: says so in a
// few plain lines (no colour, no cursor positioning, none longer than 40 columns) and
// waits for C (go on) or Q (leave). Leaving, hanging up, idling or running out of time
// here ends the session without saving anything. A terminal of 80 x 24 or more, or one of
// unknown size, sees nothing.
void ask_small_terminal();
