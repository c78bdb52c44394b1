// The range checks of a league day: what a board may take from a signed file.
#include <cstring>

#include "common/league/league_day.h"

namespace {

const char MONTHS[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool digits(const char *p, int count) {
    for (int i = 0; i < count; i++)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

int number(const char *p, int count) {
    int value = 0;
    for (int i = 0; i < count; i++)
        value = value * 10 + (p[i] - '0');
    return value;
}

// A date exactly as the game writes one: "Mmm dd yyyy" (English month, zero-padded day of
// that month, year 1900 to 9999) and a NUL.
bool game_date(const char *date) {
    int month = -1;
    for (int m = 0; m < 12; m++)
        if (memcmp(date, MONTHS[m], 3) == 0)
            month = m;
    if (month < 0 || date[3] != ' ' || !digits(date + 4, 2) || date[6] != ' ' ||
        !digits(date + 7, 4) || date[11] != '\0')
        return false;
    int day = number(date + 4, 2), year = number(date + 7, 4);
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int LENGTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int length = LENGTH[month] + (month == 1 && leap ? 1 : 0);
    return year >= 1900 && day >= 1 && day <= length;
}

// Text of min to width-1 characters that are no control bytes (code page 437 letters above
// 127 are text), ended by a NUL within the field. What follows the NUL is not looked at: the
// game's own files may keep older text there.
bool field_text(const char *field, int width, int min) {
    int length = 0;
    while (length < width && field[length] != '\0') {
        unsigned char c = (unsigned char)field[length];
        if (c < 0x20 || c == 0x7f)
            return false;
        length++;
    }
    return length < width && length >= min;
}

}   // namespace

int league_name_field_sound(const char *name) {
    int length = 0;
    while (length < LEAGUE_NAME_SIZE && name[length] != '\0') {
        if (name[length] < 0x20 || name[length] > 0x7e)
            return false;
        length++;
    }
    if (length == 0 || length == LEAGUE_NAME_SIZE)
        return false;
    for (int i = length; i < LEAGUE_NAME_SIZE; i++)
        if (name[i] != '\0')
            return false;
    return true;
}

int league_name_sound(const char *text) {
    char field[LEAGUE_NAME_SIZE] = {};
    size_t length = strnlen(text, LEAGUE_NAME_SIZE);
    if (length >= (size_t)LEAGUE_NAME_SIZE)
        return 0;
    memcpy(field, text, length);
    return league_name_field_sound(field);
}

int league_date_sound(const char *date) {
    return game_date(date);
}

namespace {

bool within(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// A company as the game keeps it: its texts, type, flags 0 or 1, 0 <= available <= total,
// trends the editor allows (0 to 9), prices of the other kinds not below 0. Today's and past
// prices may be anything an int16 holds: a price at 0 or below is a crash at the next update.
bool company_sound(const Company &c) {
    if (!field_text(c.symbol, SYMBOL_SIZE, SYMBOL_SIZE - 1) || !field_text(c.name, NAME_SIZE, 1))
        return false;
    for (int line = 0; line < HISTORY_LINES; line++)
        if (!field_text(c.history[line], HISTORY_WIDTH, 0))
            return false;
    if (!within(c.company_type, SPECULATIVE, BLUE_CHIP) || !within(c.split_flag, 0, 1))
        return false;
    for (int k = 0; k < KIND_COUNT; k++)
        if (!within(c.crash_flag[k], 0, 1) || c.total[k] < 0 ||
            !within(c.available[k], 0, c.total[k]) || c.initial_price[k] < 0 ||
            !within(c.trend[k], 0, 9))
            return false;
    return c.conversion_price >= 0 && c.split_price >= 0 && c.bond_value >= 0;
}

}   // namespace

int league_day_check(const LeagueDay *day) {
    if (!league_name_field_sound(day->league) || day->season < 1 || day->day < 1 ||
        day->sequence < 1 || !game_date(day->date))
        return LEAGUE_DAY_BAD;
    const Market &m = day->market;
    if (!game_date(m.last_update) || memcmp(m.last_update, day->date, DATE_SIZE) != 0 ||
        !within(m.general_trend, 0, 9))
        return LEAGUE_DAY_BAD;
    for (const Company &c : m.companies)
        if (!company_sound(c))
            return LEAGUE_DAY_BAD;
    return LEAGUE_DAY_OK;
}
