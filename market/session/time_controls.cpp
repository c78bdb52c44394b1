// Applying market.tim at the start of a remote session.
#include "market/session/time_controls.h"

#include "common/dates.h"
#include "common/file_access.h"
#include "common/records.h"
#include "common/time_controls_file.h"
#include "door/opendoor.h"
#include "market/screens/error_log.h"
#include "market/screens/session_state.h"
#include "market/terminal/terminal.h"

int32_t caller_class = -1;

namespace {

// The record read by time_controls, consulted by daily_controls in the same start-up.
TimeControls controls;

}   // namespace

int time_controls(const char *file_name) {
    caller_class = -1;
    FileHandle handle;
    file_init(&handle, file_name);
    int rc = file_open(&handle, FILE_READ, 1, 0);
    if (rc == FILE_MISSING)
        return TIME_CONTROLS_NONE;
    int got = 0;
    if (rc == FILE_OK) {
        got = read_time_controls(handle.fd, &controls);
        file_close(&handle);
    }
    if (got != TIME_CONTROLS_FILE_SIZE) {
        report_error(1, "Error [42] - Error in time control file (market.tim).");
        return TIME_CONTROLS_DAMAGED;
    }

    // Levels are signed on file and the board's access level is unsigned; both widen to int.
    int access = od_control.access_level;
    int c = -1;
    while (c < CLASS_COUNT - 1 && access >= controls.level[c + 1])
        c++;
    if (c < 0) {
        put_text("%s", "        You do not have the access level to play this game.\r\n");
        return TIME_CONTROLS_NO_CLASS;
    }
    caller_class = c;

    int p = 0;
    while (p < PERIOD_COUNT - 1 && controls.periods[p + 1].start != 0 &&
           session_start >= controls.periods[p + 1].start)
        p++;
    int16_t limit = controls.periods[p].limit[c];
    if (limit == 0) {
        put_text("%s", "        You do not have the access level to play during this time period.\r\n");
        put_text("%s", "        Try again later.\r\n");
        return TIME_CONTROLS_NO_TIME;
    }
    if (limit < od_control.time_left)
        od_control.time_left = limit;
    return TIME_CONTROLS_APPLIED;
}

int daily_controls() {
    if (caller_class < 0)
        return DAILY_CONTROLS_OK;
    int c = caller_class;
    if (date_day_number(today) != date_day_number(player.last_played)) {
        player.time_used = 0;
        player.calls_today = 0;
        return DAILY_CONTROLS_OK;
    }

    if (controls.wait[c] != 0) {
        // The booking of the previous session noted its time of day in `reserved`; records
        // from before that hold 0, so the wait then runs from midnight.
        int64_t ready = (int64_t)player.reserved + (int64_t)controls.wait[c] * 60;
        if (time_of_day() < ready) {
            put_text("%s", "        You have not waited sufficient time between games.\r\n");
            put_text("%s", "        Try again later.\r\n");
            return DAILY_CONTROLS_WAIT;
        }
    }
    if (controls.day_calls[c] != 0 && player.calls_today >= controls.day_calls[c]) {
        put_text("%s", "        You have exceeded your daily game limit.\r\n");
        put_text("%s", "        Try again tomorrow.\r\n");
        return DAILY_CONTROLS_CALLS;
    }
    if (controls.day_time[c] != 0) {
        if (player.time_used >= (int32_t)controls.day_time[c] * 60) {
            put_text("%s", "        You have exceeded your daily time limit.\r\n");
            put_text("%s", "        Try again tomorrow.\r\n");
            return DAILY_CONTROLS_TIME_USED;
        }
        // What is left of the day's allowance caps this session too.
        int32_t rest = (int32_t)controls.day_time[c] - player.time_used / 60;
        if (rest < od_control.time_left)
            od_control.time_left = (int16_t)rest;
    }
    return DAILY_CONTROLS_OK;
}
