// Player and sysop names as the game compares them.
#pragma once

// The longest name text the game compares (a configuration value's 79 characters); a name
// without a terminator within it is taken as that long.
constexpr int NAME_TEXT_LIMIT = 79;

// Compares two names ignoring case and trailing blanks.
int names_equal(const char *a, const char *b);
