// The closing prompt shared by the two start-of-session reports.
#pragma once

#define REPORT_RULE "        ----------------------------------------------------------------\r\n"

// Reads the answer to "Press [ENTER] to continue..." (already written) and erases it. The
// reports come before anything of the session is worth keeping, so a fatal event here ends
// the session without saving (status 1).
void finish_report_prompt();
