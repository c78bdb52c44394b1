// The prompt line, row 23: every writer moves there and clears the row first.
#include "market/screens/prompt_line.h"

#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

constexpr int PROMPT_ROW = 23;
constexpr int ERROR_PAUSE_SECONDS = 5;

void start_prompt_line() {
    set_cursor(0, PROMPT_ROW);
    clear_line();
}

// Reads the answer into the shared line buffer; an ending session event never comes back.
void read_answer() {
    input_line(line_buffer);
    if (check_input_event(line_buffer) != 0) end_session(SESSION_PLAYED);
}

}  // namespace

void show_cash_line() {
    start_prompt_line();
    put_text(ESC "[1m  Current cash: " ESC "[0m$%ld", (long)player.cash);
}

void show_prompt(const char *text) {
    start_prompt_line();
    put_text(ESC "[0m  %s", text);
}

void show_error(const char *text) {
    start_prompt_line();
    put_text(ESC "[0m  %s\x07", text);
    sleep_seconds(ERROR_PAUSE_SECONDS);
}

void wait_for_enter() {
    start_prompt_line();
    put_text(ESC "[0m  Press [ENTER] to continue...");
    read_answer();
}

// A five-minute warning answers with its marker text, which is neither yes nor no. Plain
// output says the default in words: the brackets that mark it are not sent.
int ask_yes_no(const char *question, int default_answer) {
    start_prompt_line();
    if (plain_output())
        put_text("  Y or N, Enter alone is %s. %s", default_answer ? "Y" : "N", question);
    else
        put_text(ESC "[0m  %s", question);
    read_answer();
    switch (line_buffer[0]) {
    case 'Y': case 'y': return 1;
    case 'N': case 'n': return 0;
    default: return default_answer;
    }
}
