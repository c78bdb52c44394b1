// How a session ended, for the door log.
#include "market/session/session_end_log.h"

#include "common/dates.h"
#include "doorlog/door_log.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/terminal/terminal.h"

namespace {

// Only the pointer is kept, so the text must live until the end is logged; a string literal does.
const char *end_how;   // set by end_session_because

}   // namespace

void end_session_because(int status, const char *how) {
    // Stored first, since end_session reads it through session_end_how and never returns.
    end_how = how;
    end_session(status);
}

const char *session_end_how() {
    if (end_how != nullptr)
        return end_how;
    switch (last_ending_event()) {
    case KEY_NO_CARRIER: return "carrier lost";
    case KEY_NOT_ACTIVE: return "inactivity";
    case KEY_TIMEOUT:    return "time up";
    default:             return "ended";
    }
}

void log_session_end(int status, const char *how) {
    int seconds = time_of_day() - session_start;
    if (seconds < 0)
        seconds += 86400;   // the session ran past midnight
    // Whole minutes, rounded down: 119 seconds are logged as 1. A start at 86000 and an end at 100
    // make 500 seconds, logged as 8.
    door_log("end: status %d, %s, %d minutes used", status, how, seconds / 60);
}
