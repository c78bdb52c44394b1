// The closing prompt shared by the two start-of-session reports.
#pragma once

#define REPORT_RULE "        ----------------------------------------------------------------\r\n"

// The rule above and below a report's table; plain output leaves it out.
void show_report_rule();

// Reads the answer to "Press [ENTER] to continue..." (already written) and erases it. The
// reports come before anything of the session is worth keeping, so a fatal event here ends
// the session without saving (status 1). Plain output leaves the answer where it is.
void finish_report_prompt();
