// The messages that answer a session event at a line prompt or in the history editor.
#include "market/screens/session_events.h"

#include <cstring>

#include "market/terminal/terminal.h"

namespace {

constexpr int EVENT_PAUSE_SECONDS = 5;

const char NO_CARRIER_TEXT[]  = "ERROR - NO CARRIER, TERMINATING GAME!!!";
const char NOT_ACTIVE_TEXT[]  = "ERROR - NO TERMINAL ACTIVITY, TERMINATING GAME!!!";
const char TIME_WARNING_TEXT[] = "WARNING - LESS THAN 5 MINUTES OF GAME TIME LEFT!!!";

// At column 1 of the prompt line, over whatever the prompt left there.
int show_event(const char *text, int result) {
    set_cursor(1, 23);
    put_text("%s", text);
    sleep_seconds(EVENT_PAUSE_SECONDS);
    return result;
}

}  // namespace

int check_input_event(const char *line) {
    if (std::strcmp(line, MARK_NO_CARRIER) == 0) return show_event(NO_CARRIER_TEXT, -1);
    if (std::strcmp(line, MARK_NOT_ACTIVE) == 0) return show_event(NOT_ACTIVE_TEXT, -1);
    if (std::strcmp(line, MARK_TIME_WARNING) == 0) return show_event(TIME_WARNING_TEXT, 0);
    if (std::strcmp(line, MARK_TIMEOUT) == 0)
        return show_event("ERROR - YOU HAVE USED ALL YOUR GAME TIME!!!", -1);
    return 0;
}

// The key-code twin speaks of connect time where the line check speaks of game time.
int report_session_event(int code) {
    switch (code) {
    case KEY_NO_CARRIER:   return show_event(NO_CARRIER_TEXT, -1);
    case KEY_NOT_ACTIVE:   return show_event(NOT_ACTIVE_TEXT, -1);
    case KEY_TIME_WARNING: return show_event(TIME_WARNING_TEXT, 0);
    case KEY_TIMEOUT:      return show_event("ERROR - YOU HAVE USED ALL YOUR CONNECT TIME!!!", -1);
    default:               return 0;
    }
}
