// Dates as the data files hold them ("%b %d %Y", English month, "Jan 01 1900" = never) and
// the local time of day, by the clock of the system-call table (os_calls.h).
#pragma once

#include <ctime>

// Seconds after local midnight, now: 0 to 86399.
int time_of_day();

// Writes today's local date as "Mmm dd yyyy" into out (12 bytes) and returns out. The month
// abbreviation is English whatever the locale.
char *today_string(char *out);

// Days from 1 January 1970 to the date (negative before 1970), by pure calendar arithmetic;
// -1 when the first three characters are not an English month abbreviation (case counts).
// Day and year are read with atoi at positions 4 and 7. Only the first 11 characters are
// looked at, so an unterminated 12-byte field is safe. A day out of its month's range
// counts on into the next month (day 0 is the last of the month before).
int date_day_number(const char *date);
