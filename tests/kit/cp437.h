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

}  // namespace kit
