// The sysop's time controls at the start of a remote session: who may play, when, how often
// and how long, from market.tim (the record timectl compiles).
//
// Start-up (remote sessions only) calls time_controls("market.tim") and, when it gives 1 or
// 0, daily_controls(). Each routine shows its own refusal and returns the code: the refusal
// lines below go out with put_text where the cursor is; Error [42] goes through
// report_error(1, ...), which shows it on the prompt line (with that routine's own pause) and
// logs it to market.err. Neither routine pauses otherwise or ends the session: on any
// negative result start-up lets the caller read the lines (sleep_seconds(5)), because
// end_session clears the screen first, and then calls end_session(SESSION_REFUSED).
#pragma once

#include <cstdint>

// 0..7 once time_controls found the caller's class; -1 while no time controls are in force.
extern int32_t caller_class;

enum TimeControlsResult {
    TIME_CONTROLS_APPLIED  =  1,   // class and period found; time left perhaps lowered
    TIME_CONTROLS_NONE     =  0,   // no such file: no time controls this session
    TIME_CONTROLS_DAMAGED  = -1,   // unreadable or not a whole record: shown and logged as
                                   // "Error [42] - Error in time control file (market.tim)."
    TIME_CONTROLS_NO_CLASS = -2,   // access level below every class: shown
                                   // "        You do not have the access level to play this game.\r\n"
    TIME_CONTROLS_NO_TIME  = -3,   // the class may not play in this period: shown
                                   // "        You do not have the access level to play during this time period.\r\n"
                                   // "        Try again later.\r\n"
};

// Reads the record from the named file (read mode, shared lock, never created). Sorts the
// caller into the highest class whose level does not exceed od_control.access_level (the
// scan stops at the first higher level), picks the period of session_start (period 0 from
// midnight; periods 1-7 from their start, a start of 0 ends the list), and lowers
// od_control.time_left to the period's limit for the class when that is smaller. Only a
// missing file means "no controls"; a file that exists but cannot be read (busy, refused)
// counts as damaged, so the controls fail closed. caller_class stays -1 unless the result is
// 1 or -3.
int time_controls(const char *file_name);

enum DailyControlsResult {
    DAILY_CONTROLS_OK        =  0,   // play on; time left perhaps lowered
    DAILY_CONTROLS_WAIT      = -1,   // shown "        You have not waited sufficient time between games.\r\n"
                                     //       "        Try again later.\r\n"
    DAILY_CONTROLS_CALLS     = -2,   // shown "        You have exceeded your daily game limit.\r\n"
                                     //       "        Try again tomorrow.\r\n"
    DAILY_CONTROLS_TIME_USED = -3,   // shown "        You have exceeded your daily time limit.\r\n"
                                     //       "        Try again tomorrow.\r\n"
};

// The per-day limits of caller_class against the day counters of the caller's record
// (`player`). Nothing to do without time controls. On a new day (today's day number differs
// from that of last_played) clears time_used and calls_today and plays on. On the same day,
// in this order: the wait since the last booked session (its time of day is kept in
// `reserved`; time_of_day() must be at least that plus wait minutes), the session count, the
// minutes used; when minutes remain, time left is lowered to day_time minus the whole
// minutes used today if that is smaller. Uses the time-controls record time_controls read.
int daily_controls();
