// Code page 437 to UTF-8: for a UTF-8 connection or console, the sysop tool's output and the
// door log.
//
// The game draws with code page 437 bytes: the line characters 128-255, and the low bytes
// 0x04 (diamond) and 0x10 (right-pointing triangle) as markers. A UTF-8 terminal shows
// nothing for those low bytes, so they are translated too. The control bytes the game
// uses as controls (BEL, BS, TAB, LF, FF, CR, ESC) pass unchanged, as does plain ASCII.
#pragma once

#include <cstddef>
#include <cstdint>

// The byte 128-255 whose glyph is the Unicode character code_point, or -1 when no such
// byte exists.
int cp437_from_unicode(uint32_t code_point);

// Writes the UTF-8 form of CP437 byte c to out (room for 3 bytes); returns its length (1-3).
size_t cp437_to_utf8(unsigned char c, unsigned char *out);
