// The moment the session started.
#include "common/dates.h"
#include "door/opendoor.h"
#include "market/session/session.h"

void note_session_start() {
    session_start = time_of_day();
    od_control.carrier_check_off = 1;   // no carrier checks until the door start
}
