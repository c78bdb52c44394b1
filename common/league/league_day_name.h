// The names of league day files in the folders the mailers carry.
//
// A name says what the file should hold, so files can be told apart in a shared folder and
// sorted by eye; it is never trusted: a board reads the day, season and league from the
// signed content and takes a file only when its name agrees with them. Mailers and some
// file systems change the case of names, so names are compared without case.
//
//   <league>-<board>-s<season>-d<day>.vld
//
// <league> is the league's name with each letter or digit lower-cased and every run of other
// characters made one '_', at most 20 characters; <board> is the board's tag lower-cased.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int LEAGUE_TAG_SIZE = 9;   // a board's tag: 1 to 8 letters or digits, a NUL
constexpr int LEAGUE_SLUG_MAX = 20;
constexpr int LEAGUE_DAY_NAME_SIZE = 80;   // room for the longest name and a NUL

// 1 when `tag` is 1 to 8 ASCII letters or digits, else 0.
int league_tag_sound(const char *tag);

// 1 when a signed file's tag field (LEAGUE_TAG_SIZE bytes) holds a sound tag and nothing but
// NULs after it, else 0.
int league_tag_field_sound(const char *field);

// The league's part of a file name (see above) into slug (LEAGUE_SLUG_MAX + 1 bytes). A name
// of no letters or digits at all gives "_".
void league_name_slug(const char *league, char *slug);

// The day file's name for a board into name (LEAGUE_DAY_NAME_SIZE bytes). 0, or -1 when the
// tag is not sound or season or day is below 1 (name then empty).
int league_day_file_name(const char *league, const char *tag, int32_t season, int32_t day,
                         char *name);

// Reads the season and the day from a name of the form above, without case; the league and
// board parts are only checked to be there. 0, or -1 when the name is not a day file's name
// (a hidden name starting with '.', a wrong ending, numbers out of range).
int league_day_name_parse(const char *name, int32_t *season, int32_t *day);
