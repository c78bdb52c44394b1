/*
 * Checks date_day_number, today_string and time_of_day against tables of fixed dates, zones and
 * clock values. ScopedZone switches the time zone of the whole process for one block, and the
 * tests that need the present time set os_double.clock first, so their expected values depend
 * neither on the machine's zone nor on the real time. Two of the calendar tests repeat their dates
 * under each daylight-saving rule to show that the zone has no influence on a day number.
 */
#include "common/dates.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "common/os_calls_double.h"

namespace {

// Sets TZ for the life of the object and puts the old one back.
class ScopedZone {
public:
    // Nested objects must go in the reverse order of their creation, as block scope ensures, or
    // the wrong zone comes back. The old value is copied before setenv, which may invalidate the
    // pointer from getenv.
    explicit ScopedZone(const char *zone) {
        const char *old = getenv("TZ");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("TZ", zone, 1);
        // localtime_r need not reread TZ by itself, so without this call the former zone could
        // stay in force.
        tzset();
    }
    ~ScopedZone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty text: the destructor must remove the variable in
    // the first case.
    bool had_;
    std::string old_;
};

// Zones with daylight saving, given as rules so that no zone database is needed.
const char *const DST_ZONES[] = {
    "UTC0",
    "EST5EDT,M3.2.0,M11.1.0",           // US eastern
    "CET-1CEST,M3.5.0,M10.5.0/3",       // central Europe
    "AEST-10AEDT,M10.1.0,M4.1.0/3",     // south-eastern Australia
    "NZST-12NZDT,M9.5.0,M4.1.0/3",
};

TEST(DateDayNumber, CountsFromTheStartOf1970) {
    // Mar 05 2005 is 35 * 365 days, 9 leap days (1972 to 2004) and 31 + 28 + 4 days into the year:
    // 12775 + 9 + 63 = 12847. The 2100 row shows that a century year not divisible by 400 has no
    // leap day. Dec 31 1969 rightly gives -1, the same value as a refused month.
    struct {
        const char *date;
        int days;
    } cases[] = {
        {"Jan 01 1970", 0},     {"Jan 02 1970", 1},     {"Dec 31 1969", -1},
        {"Mar 05 2005", 12847}, {"Feb 29 2004", 12477}, {"Jan 19 2038", 24855},
        {"Mar 01 2100", 47541}, {"Jan 01 1900", -25567},
    };
    for (const char *zone : DST_ZONES) {
        ScopedZone tz(zone);
        for (const auto &c : cases)
            EXPECT_EQ(c.days, date_day_number(c.date)) << c.date << " in " << zone;
    }
}

TEST(DateDayNumber, CountsAcrossMonthLeapAndYearEnds) {
    struct {
        const char *from, *to;
        int days;
    } cases[] = {
        {"Feb 28 2004", "Mar 01 2004", 2},      // leap year
        {"Feb 28 2005", "Mar 01 2005", 1},
        {"Feb 28 1900", "Mar 01 1900", 1},      // no leap day in 1900
        {"Feb 28 2000", "Mar 01 2000", 2},      // but in 2000
        {"Dec 31 2004", "Jan 01 2005", 1},
        {"Jan 31 2005", "Mar 02 2005", 30},
        {"Apr 30 2005", "May 01 2005", 1},
        {"Jan 01 2005", "Jan 01 2006", 365},
        {"Jan 01 2004", "Jan 01 2005", 366},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.days, date_day_number(c.to) - date_day_number(c.from)) << c.from << " .. " << c.to;
}

// Dividing the seconds between local midnights by 86400 would fail here: a spring change day has
// only 82800 seconds, which truncates to 0 days.
TEST(DateDayNumber, DaylightSavingChangesGiveNoSkew) {
    // Every day of two years in turn, in zones that change their clocks in spring and
    // autumn: each day is exactly one after the one before.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (const char *zone : DST_ZONES) {
        ScopedZone tz(zone);
        int previous = date_day_number("Dec 31 2003");
        for (int year = 2004; year <= 2005; year++)
            for (int m = 0; m < 12; m++) {
                // The table holds the lengths for 2004, a leap year; only February differs in
                // 2005.
                int length = (m == 1 && year == 2005) ? 28 : lengths[m];
                for (int d = 1; d <= length; d++) {
                    char date[32];
                    snprintf(date, sizeof date, "%s %02d %04d", months[m], d, year);
                    int n = date_day_number(date);
                    ASSERT_EQ(previous + 1, n) << date << " in " << zone;
                    previous = n;
                }
            }
    }
}

TEST(DateDayNumber, RefusesAnythingButAnExactEnglishMonth) {
    // The short texts also show that a missing month is refused before day and year matter.
    const char *bad[] = {"jan 01 2005", "JAN 01 2005", "Foo 01 2005", "", "Ja", " Jan 01 2005",
                         "Mär 01 2005"};
    for (const char *date : bad)
        EXPECT_EQ(-1, date_day_number(date)) << "\"" << date << "\"";
}

TEST(DateDayNumber, ReadsDayAndYearLikeAtoi) {
    EXPECT_EQ(date_day_number("Feb 28 2005"), date_day_number("Mar 00 2005"));
    EXPECT_EQ(date_day_number("Feb 01 2005"), date_day_number("Jan 32 2005"));
    EXPECT_EQ(date_day_number("Mar 05 2005"), date_day_number("Mar 05 2005 and more"));
    EXPECT_EQ(date_day_number("Mar 05 2005"), date_day_number("Mar  5 2005"));
    // With nothing at positions 4 and 7, day and year both read as 0. The month is valid, so the
    // result is a day far before 1900 and not -1.
    EXPECT_EQ(date_day_number("Mar 00 0000"), date_day_number("Mar"));
    EXPECT_LT(date_day_number("Mar"), date_day_number("Jan 01 1900"));
}

TEST(DateDayNumber, LooksAtElevenCharactersOfAnUnterminatedField) {
    char field[12];
    memcpy(field, "Mar 05 2005", 11);
    // Reading one character too many would turn the year 2005 into 20057 and change the result.
    field[11] = '7';                    // no NUL in the field at all
    EXPECT_EQ(12847, date_day_number(field));
}

TEST(DateDayNumber, NeverIsFarBeforeAnyRealDate) {
    EXPECT_LT(date_day_number("Jan 01 1900") + 30, date_day_number("Jan 01 1980"));
    EXPECT_NE(-1, date_day_number("Jan 01 1900"));
}

TEST(TodayString, WritesTheLocalDateWithEnglishMonth) {
    struct {
        const char *zone;
        time_t clock;
        const char *expected;
    } cases[] = {
        {"UTC0", 1110024000, "Mar 05 2005"},                   // 2005-03-05 12:00 UTC
        {"EST5EDT,M3.2.0,M11.1.0", 1109991600, "Mar 04 2005"}, // 03:00 UTC is 22:00 the day before
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1104534000, "Jan 01 2005"}, // 23:00 UTC on Dec 31
        {"UTC0", 1104537599, "Dec 31 2004"},
        {"UTC0", 0, "Jan 01 1970"},
        {"UTC0", 1130000000, "Oct 22 2005"},
    };
    for (const auto &c : cases) {
        ScopedZone tz(c.zone);
        ScopedOsDouble clock;
        os_double.clock = c.clock;
        char out[12];
        // The filler makes the check of out[11] meaningful: the final NUL must have been written
        // by today_string.
        memset(out, 'x', sizeof out);
        EXPECT_EQ(out, today_string(out));
        EXPECT_EQ(std::string(c.expected), std::string(out, 11)) << c.zone << " " << (long)c.clock;
        EXPECT_EQ('\0', out[11]);
    }
}

TEST(TodayString, MatchesItsOwnDayNumber) {
    ScopedZone tz("EST5EDT,M3.2.0,M11.1.0");
    ScopedOsDouble clock;
    // Noon UTC is 07:00 in this zone, so the local date is still Mar 05 2005, day 12847.
    os_double.clock = 1110024000;
    char today[12];
    EXPECT_EQ(12847, date_day_number(today_string(today)));
}

TEST(TimeOfDay, CountsSecondsAfterLocalMidnight) {
    // The first two rows are one second apart and show the wrap from 86399 to 0. In the third,
    // 3661 seconds after noon is 13:01:01, or 46861.
    struct {
        const char *zone;
        time_t clock;
        int expected;
    } cases[] = {
        {"UTC0", 1110067199, 86399},                        // 23:59:59
        {"UTC0", 1110067200, 0},                            // midnight
        {"UTC0", 1110024000 + 3661, 12 * 3600 + 3661},
        {"EST5EDT,M3.2.0,M11.1.0", 1110024000, 7 * 3600},   // 12:00 UTC is 07:00 EST
        {"EST5EDT,M3.2.0,M11.1.0", 1120219200, 8 * 3600},   // 12:00 UTC in July is 08:00 EDT
    };
    for (const auto &c : cases) {
        ScopedZone tz(c.zone);
        ScopedOsDouble clock;
        os_double.clock = c.clock;
        EXPECT_EQ(c.expected, time_of_day()) << c.zone << " " << (long)c.clock;
    }
}

}  // namespace
