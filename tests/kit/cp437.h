// IBM code page 437 as a BBS terminal draws it.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

// The Unicode code point of the glyph a BBS terminal draws for byte b. Bytes 0x20-0x7E are
// ASCII; 0x80-0xFF and 0x7F are the code page's glyphs; 0x01-0x1F are the low glyphs
// (0x04 is U+2666, 0x10 is U+25BA). Byte 0 gives U+0020.
uint32_t cp437_code_point(unsigned char b);

// 1 for the bytes a BBS terminal acts on instead of drawing them: NUL, BEL, BS, HT, LF, FF,
// CR and ESC. Every other byte is drawn as its glyph.
int cp437_is_control(unsigned char b);

// Appends the UTF-8 encoding of a code point to out.
void utf8_append(std::string &out, uint32_t code_point);

// What a UTF-8 terminal needs to show the CP437 bytes as a BBS terminal would: glyph bytes
// become their UTF-8 glyphs; the control bytes stay (FF becomes "clear screen, cursor
// home", as ANSI-BBS terminals treat it; NUL is dropped).
std::string cp437_to_terminal(const std::string &bytes);

// What a board that decodes a door's output as UTF-8 sends a CP437 terminal: each character
// as its code page byte (control bytes as they are), '?' for a character the code page
// lacks and for each byte that is not UTF-8. A character cut off at the end of bytes waits
// in *pending for the next piece.
std::string utf8_to_cp437(const std::string &bytes, std::string *pending);

}  // namespace kit
