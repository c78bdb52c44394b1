// Dates and the time of day, in local time.
#include "common/dates.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/os_calls.h"
#include "common/records.h"

namespace {

const char MONTHS[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void local_now(struct tm *out) {
    time_t now = os().now();
    tzset();
    if (localtime_r(&now, out) == nullptr) {
        memset(out, 0, sizeof *out);
        out->tm_mday = 1;
        out->tm_year = 0;
    }
}

}   // namespace

int time_of_day() {
    struct tm now;
    local_now(&now);
    int seconds = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
    return seconds > 86399 ? 86399 : seconds;     // a leap second stays within the day
}

// Built from the fields rather than with strftime, whose %b follows the locale.
char *today_string(char *out) {
    struct tm now;
    local_now(&now);
    int month = now.tm_mon >= 0 && now.tm_mon < 12 ? now.tm_mon : 0;
    int day = now.tm_mday;
    int year = now.tm_year + 1900;
    if (year < 0)
        year = 0;
    if (year > 9999)
        year = 9999;
    memcpy(out, MONTHS[month], 3);
    out[3] = ' ';
    out[4] = (char)('0' + day / 10 % 10);
    out[5] = (char)('0' + day % 10);
    out[6] = ' ';
    out[7] = (char)('0' + year / 1000);
    out[8] = (char)('0' + year / 100 % 10);
    out[9] = (char)('0' + year / 10 % 10);
    out[10] = (char)('0' + year % 10);
    out[11] = '\0';
    return out;
}

namespace {

// Days from 1970-01-01 to the first day of a month (1 to 12) of the proleptic Gregorian
// calendar, by whole-calendar arithmetic: no time zone and no daylight saving come in.
int64_t days_to_month_start(int64_t year, int month) {
    if (month <= 2)
        year -= 1;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

}   // namespace

int date_day_number(const char *date) {
    char copy[DATE_SIZE + 8];               // zeros beyond the text for the atoi positions
    memset(copy, 0, sizeof copy);
    memcpy(copy, date, strnlen(date, DATE_SIZE - 1));

    int month = -1;
    for (int m = 0; m < 12; m++)
        if (memcmp(copy, MONTHS[m], 3) == 0) {
            month = m;
            break;
        }
    if (month < 0)
        return -1;
    int day = atoi(copy + 4);
    int year = atoi(copy + 7);
    int64_t days = days_to_month_start(year, month + 1) + (int64_t)day - 1;
    if (days > INT32_MAX)
        return INT32_MAX;
    if (days < INT32_MIN)
        return INT32_MIN;
    return (int)days;
}
