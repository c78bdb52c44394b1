// Where the caller's cursor stands, followed through everything the terminal layer sends,
// so that an echo can stop before it would wrap off the prompt row and scroll the frame.
//
// The cursor is known after a positioning (set_cursor, clear_screen) and stays known through
// text, CR, LF, BS, HT and the sequences the game sends (cursor moves, erasing, attributes).
// It turns unknown after anything else: an escape sequence that may move it otherwise,
// output the layer did not see (cursor_track_lose), a new door session.
#pragma once

#include <cstddef>

constexpr int TRACK_COLUMNS = 80;
constexpr int TRACK_LAST_ROW = 23;

void cursor_track_feed(const char *bytes, size_t length);   // bytes as sent to the caller
void cursor_track_set(int column, int row);                 // 0-based, clamped to the screen
void cursor_track_lose();

// Characters an echo may still put on the last row so that the cursor ends at the last
// column at the furthest: 0 or more while the cursor is known to be on row 23, else -1
// (no limit known).
int cursor_track_echo_room();
