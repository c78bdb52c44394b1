// The moment the session started.
#include "common/dates.h"
#include "door/opendoor.h"
#include "market/screens/session_state.h"
#include "market/session/startup.h"

void note_session_start() {
    session_start = time_of_day();
    od_control.carrier_check_off = 1;   // no carrier checks until the door start
}
