// The session events (carrier lost, inactivity, time used up, the five-minute warning) as
// the caller is told of them.
#pragma once

// For a typed line holding a session event's marker: the message at column 1 of row 23 and a
// 5-second pause; -1 for carrier lost, inactivity and time used up (the caller ends the
// session), 0 for the five-minute warning. Any other line: nothing shown, 0.
int check_input_event(const char *line);
// The same for an event key code (-1 .. -4); -3 gives 0, any other code writes nothing, 0.
int report_session_event(int code);
