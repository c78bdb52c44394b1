// The security kinds as words in a line of text (plain output); "" for a kind out of range.
#pragma once

const char *kind_word(int kind);    // "options", "common", "preferred", "bonds"
const char *kind_label(int kind);   // "Options", "Common", "Preferred", "Bonds"
