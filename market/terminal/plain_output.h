// Plain output (market --plain): a session a screen reader can follow. The screens write as
// they always do; the terminal layer turns what they send into lines of text: no escape
// sequences (so no colour and no cursor moves), no line or block characters, and every
// cursor positioning or screen clearing a line feed at most. Screens that hold a table, a
// menu or a graph ask plain_output() and write lines of words instead.
#pragma once

#include <cstddef>

void set_plain_output(int on);
int plain_output();   // 1 in a plain session

// What the caller gets of text in plain output, into out (room for length + 1 bytes; the
// result is never longer than the text). Escape sequences are dropped, even when one is
// split between two texts; the brackets of "[ENTER]" and "[Y]" are dropped; code page 437 line, block and marker characters and control
// characters other than CR, LF, BS, HT and BEL are dropped, a run of them between words
// leaving one blank. Returns the length written (out is NUL-terminated).
size_t plain_text(const char *text, size_t length, char *out);

// 1 while the last character plain output sent ended a line (or nothing was sent yet):
// a positioning there needs no line feed of its own.
int plain_at_line_start();
