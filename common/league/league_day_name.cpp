// Day file names: made from what the file holds, read back without case.
#include "common/league/league_day_name.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Compares plain ASCII ranges, so a byte above 127 or a letter with an accent counts as neither
// letter nor digit, whatever the locale.
bool letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// '-' and '.' pass through unchanged, so read_number can compare any end character through this.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Digits from *p up to `end` as a number of 1 to 2^31-1; advances *p. -1 when there are none,
// a leading zero, or too many.
int64_t read_number(const char **p, char end) {
    // Works on a copy: *p moves only on success, and then stands on the end character itself, not
    // after it.
    const char *s = *p;
    int64_t value = 0;
    int count = 0;
    while (*s >= '0' && *s <= '9') {
        if (count == 0 && *s == '0')
            return -1;
        value = value * 10 + (*s - '0');
        // Checked after each digit, so value stays far inside an int64_t: 2147483647 passes,
        // 2147483648 is refused.
        if (value > INT32_MAX)
            return -1;
        s++;
        count++;
    }
    if (count == 0 || lower(*s) != end)
        return -1;
    *p = s;
    return value;
}

}   // namespace

int league_tag_sound(const char *tag) {
    // Bounded by the field size, so a field with no NUL is read to its ninth byte and then refused
    // as too long.
    size_t length = strnlen(tag, LEAGUE_TAG_SIZE);
    if (length == 0 || length >= (size_t)LEAGUE_TAG_SIZE)
        return 0;
    for (size_t i = 0; i < length; i++)
        if (!letter_or_digit(tag[i]))
            return 0;
    return 1;
}

int league_tag_field_sound(const char *field) {
    if (!league_tag_sound(field))
        return 0;
    for (size_t i = strnlen(field, LEAGUE_TAG_SIZE); i < (size_t)LEAGUE_TAG_SIZE; i++)
        if (field[i] != '\0')
            return 0;
    return 1;
}

void league_name_slug(const char *league, char *slug) {
    int length = 0;
    bool gap = false;
    for (const char *p = league; *p != '\0' && length < LEAGUE_SLUG_MAX; p++) {
        if (letter_or_digit(*p)) {
            // A run of other characters is only remembered, and its '_' is written when a letter
            // follows, so runs at either end leave nothing. The '_' also needs room for that
            // letter: with 19 characters written it is dropped and the letter takes the last
            // place.
            if (gap && length > 0 && length < LEAGUE_SLUG_MAX - 1)
                slug[length++] = '_';
            gap = false;
            slug[length++] = lower(*p);
        } else {
            gap = true;
        }
    }
    // Keeps the league part from being empty, which league_day_name_parse would refuse.
    if (length == 0)
        slug[length++] = '_';
    slug[length] = '\0';
}

int league_day_file_name(const char *league, const char *tag, int32_t season, int32_t day,
                         char *name) {
    name[0] = '\0';
    if (!league_tag_sound(tag) || season < 1 || day < 1)
        return -1;
    char slug[LEAGUE_SLUG_MAX + 1], lower_tag[LEAGUE_TAG_SIZE];
    league_name_slug(league, slug);
    size_t i = 0;
    for (; tag[i] != '\0'; i++)
        lower_tag[i] = lower(tag[i]);
    lower_tag[i] = '\0';
    // The longest name has 20 + 1 + 8 + 2 + 10 + 2 + 10 + 4 = 57 characters, so it fits in name
    // with its NUL.
    snprintf(name, LEAGUE_DAY_NAME_SIZE, "%s-%s-s%d-d%d.vld", slug, lower_tag, (int)season,
             (int)day);
    return 0;
}

int league_day_name_parse(const char *name, int32_t *season, int32_t *day) {
    size_t length = strnlen(name, LEAGUE_DAY_NAME_SIZE);
    if (length == 0 || length >= (size_t)LEAGUE_DAY_NAME_SIZE || name[0] == '.')
        return -1;
    // "<league>-<board>-s": find the "-s" that follows the board part, from the end.
    const char *suffix = nullptr;
    // Searched from the end because a tag may itself look like a season: in "x-s1-s2-d3.vld" the
    // board is "s1" and the season 2.
    for (const char *p = name + length; p > name + 1; p--)
        if (p[-1] == '-' && (p[0] == 's' || p[0] == 'S') && p[1] >= '1' && p[1] <= '9') {
            suffix = p + 1;
            break;
        }
    if (suffix == nullptr)
        return -1;
    const char *board_end = suffix - 2;   // the '-' before 's'
    const char *board_start = board_end;
    while (board_start > name && board_start[-1] != '-')
        board_start--;
    // The board part needs a character, and so does the league before its '-': "v--s1-d1.vld",
    // "alpha-s1-d1.vld" and "-alpha-s1-d1.vld" all fail here.
    if (board_start == board_end || board_start - 1 <= name || board_start[-1] != '-')
        return -1;
    const char *p = suffix;
    int64_t s = read_number(&p, '-');
    if (s < 0 || lower(p[1]) != 'd')
        return -1;
    // p stood on the '-', so this steps over "-d" to the day's first digit.
    p += 2;
    int64_t d = read_number(&p, '.');
    if (d < 0)
        return -1;
    // p stands on the '.', and the exact length of 4 refuses a longer ending such as ".vld.tmp".
    if (strlen(p) != 4 || lower(p[1]) != 'v' || lower(p[2]) != 'l' || lower(p[3]) != 'd')
        return -1;
    *season = (int32_t)s;
    *day = (int32_t)d;
    return 0;
}
