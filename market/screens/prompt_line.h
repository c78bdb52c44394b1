// The prompt line, row 23 of the screen.
#pragma once

// Prompt line (row 23, cleared first).
void show_cash_line();
void show_prompt(const char *text);   // "\x1b[0m  " and the text
void show_error(const char *text);    // with the bell, then 5 seconds
// Reads one line into line_buffer; a fatal session event ends the session (status 0), a
// five-minute warning leaves its marker text in line_buffer and returns.
void wait_for_enter();
// 1 for a line starting with Y or y, 0 for N or n, else the default (empty line, warning).
// Ends the session on a fatal event like wait_for_enter.
int ask_yes_no(const char *question, int default_answer);
