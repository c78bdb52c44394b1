// The section bars: a title across the screen between fill runs.
#pragma once

// Clears the row, then one bar: two blanks, the attribute, a fill run, the title, a fill run,
// "\r\n". The runs of the titles the game uses are fixed per title; any other title is
// centred in 76 columns.
void show_section_bar(const char *title, int row);
void show_messages_bar();   // row 22, then "\x1b[0;37;40m"
