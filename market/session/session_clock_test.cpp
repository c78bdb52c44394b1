/*
 * Brackets note_session_start between two clock readings, since the exact second it stores can't
 * be known beforehand.
 */
#include <gtest/gtest.h>

#include "common/dates.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/session_state.h"
#include "market/session/startup.h"

namespace {

TEST(SessionClock, NotesTheStartAndSwitchesCarrierChecksOff) {
    door_test_begin("");
    od_control.carrier_check_off = 0;
    // No time of day is -1, so a start that was never noted would fail the range check below.
    session_start = -1;
    int before = time_of_day();
    note_session_start();
    int after = time_of_day();
    EXPECT_EQ(1, od_control.carrier_check_off);
    if (after >= before) {   // not across midnight
        EXPECT_GE(session_start, before);
        EXPECT_LE(session_start, after);
    }
    door_test_end();
}

}   // namespace
