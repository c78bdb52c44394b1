// Activity file names: "<league slug>-<tag>-s<season>-d<day>.vla", read back without case.
// Unlike a day file's, the day may be 0: a board's baseline before its first day 1.
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/league/activity_file.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// A number from *p to the character `end` (compared without case): "0" when zero_ok, else
// digits without a leading zero, at most 2^31-1. Advances *p past `end`; -1 when not so.
int64_t read_number(const char **p, char end, bool zero_ok) {
    const char *s = *p;
    int64_t value = 0;
    int count = 0;
    while (*s >= '0' && *s <= '9') {
        value = value * 10 + (*s - '0');
        if (value > INT32_MAX)
            return -1;
        s++;
        count++;
    }
    bool leading_zero = count > 1 && **p == '0';
    if (count == 0 || leading_zero || (value == 0 && !zero_ok) || lower(*s) != end)
        return -1;
    *p = s + 1;
    return value;
}

}   // namespace

int league_activity_file_name(const char *league, const char *tag, int32_t season, int32_t day,
                              char name[LEAGUE_DAY_NAME_SIZE]) {
    name[0] = '\0';
    // A day file's name has the same league, board and season parts: "...-s<season>-d1.vld".
    char day_name[LEAGUE_DAY_NAME_SIZE];
    if (day < 0 || league_day_file_name(league, tag, season, 1, day_name) != 0)
        return -1;
    int parts = (int)(strlen(day_name) - strlen("d1.vld"));
    snprintf(name, LEAGUE_DAY_NAME_SIZE, "%.*sd%d.vla", parts, day_name, (int)day);
    return 0;
}

int league_activity_name_parse(const char *name, char tag[LEAGUE_TAG_SIZE], int32_t *season,
                               int32_t *day) {
    size_t length = strnlen(name, LEAGUE_DAY_NAME_SIZE);
    if (length == 0 || length >= (size_t)LEAGUE_DAY_NAME_SIZE || name[0] == '.')
        return -1;
    // "<league>-<tag>-s": the "-s" before the numbers, found from the end; the tag is the
    // part before it, the league's part (never holding a '-') before that.
    const char *numbers = nullptr;
    for (const char *p = name + length; p > name + 1; p--)
        if (p[-1] == '-' && lower(p[0]) == 's' && p[1] >= '0' && p[1] <= '9') {
            numbers = p + 1;
            break;
        }
    if (numbers == nullptr)
        return -1;
    const char *tag_end = numbers - 2;
    const char *tag_start = tag_end;
    while (tag_start > name && tag_start[-1] != '-')
        tag_start--;
    size_t tag_length = (size_t)(tag_end - tag_start);
    if (tag_start - 1 <= name || tag_length == 0 || tag_length >= (size_t)LEAGUE_TAG_SIZE)
        return -1;
    char got_tag[LEAGUE_TAG_SIZE] = {};
    for (size_t i = 0; i < tag_length; i++)
        got_tag[i] = lower(tag_start[i]);
    if (!league_tag_sound(got_tag))
        return -1;
    const char *p = numbers;
    int64_t s = read_number(&p, '-', false);
    if (s < 0 || lower(*p) != 'd')
        return -1;
    p++;
    int64_t d = read_number(&p, '.', true);
    if (d < 0 || strlen(p) != 3 || lower(p[0]) != 'v' || lower(p[1]) != 'l' || lower(p[2]) != 'a')
        return -1;
    memcpy(tag, got_tag, LEAGUE_TAG_SIZE);
    *season = (int32_t)s;
    *day = (int32_t)d;
    return 0;
}
