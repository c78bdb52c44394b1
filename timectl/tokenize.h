// Splitting one line of a time-controls source into tokens.
#pragma once

#include <cstdint>

constexpr int TOKEN_SLOTS = 16;   // tokens kept per line; further tokens are skipped
constexpr int TOKEN_SIZE  = 80;   // 79 characters and a NUL; a longer token keeps its first 79

// One tokenized line. Slots after the last token hold empty strings and the value 0.
struct TokenLine {
    char    text[TOKEN_SLOTS][TOKEN_SIZE];   // "_" stored as a blank
    int32_t value[TOKEN_SLOTS];              // each text read as a decimal integer
};

// Clears every slot, then splits the line at blanks and tabs up to its first CR, LF or NUL.
// A line starting with NUL or CR has no tokens. Trailing blanks leave one empty token after
// the last, which counts as absent. Returns the number of slots filled (0 to 16).
int tok_split(const char *line, TokenLine *tokens);

// The text as the C library's atoi reads it on this platform: optional blanks, an optional
// sign, leading digits; anything else gives 0. Out-of-range numbers saturate to the long
// range and are then reduced modulo 2^32, as glibc's atoi does, instead of being undefined.
int32_t tok_number(const char *text);
