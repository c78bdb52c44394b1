// Texts from the data files made fit for each output: names and dates are fixed-width fields
// of code page 437 bytes, and may hold any byte at all in a damaged or hand-edited file.
#pragma once

#include <string>

// The text of a field: up to its NUL, at most width - 1 bytes, trailing blanks dropped.
std::string field_text(const char *field, int width);

// As UTF-8 for a console or a script: bytes 128-255 and the glyphs of 1-31 and 127 as their
// Unicode characters, control bytes (NUL, BEL, BS, TAB, LF, FF, CR, ESC) as '?'.
std::string text_utf8(const std::string &cp437);

// For an ANSI screen on the board: code page 437 bytes as they are, control bytes as '?', so
// a name never moves the cursor or starts an escape sequence.
std::string text_ansi(const std::string &cp437);

// A JSON string with its quotes: UTF-8 as text_utf8, with '"', '\\' and control bytes
// escaped.
std::string text_json(const std::string &cp437);

// For HTML text and attribute values: UTF-8 as text_utf8, with & < > " ' as references and
// control bytes as U+FFFD.
std::string text_html(const std::string &cp437);

// The number of characters (not bytes) of a UTF-8 text, for lining up columns.
int utf8_width(const std::string &utf8);
