// The closing prompt shared by the two start-of-session reports.
#include <cstring>

#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"
#include "market/trading/report_prompt.h"

constexpr int REPORT_PROMPT_LENGTH = 54;   // 26 blanks and "Press [ENTER] to continue..."

void finish_report_prompt() {
    input_line(line_buffer);
    if (check_input_event(line_buffer) != 0) end_session(SESSION_REFUSED);
    if (!plain_output())
        erase_chars((int)std::strlen(line_buffer) + REPORT_PROMPT_LENGTH);
}

void show_report_rule() {
    if (!plain_output())
        put_text(REPORT_RULE);
}
