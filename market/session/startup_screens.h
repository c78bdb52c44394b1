// The screens of the start-up, before the first menu.
#pragma once

// The sign-on text and its "Press [ENTER]" prompt (a fatal event ends the session).
void show_sign_on();
// Asks a new player for the graphics mode (keys '0'-'2', nothing echoed) and stores it.
void choose_graphics_mode();
// The new-player text market.new, paged, then "Press [ENTER]"; a missing file is logged.
void show_new_player_text();
// The documentation menu: view (paged) or capture (all at once) the documentation file, or skip.
void documentation_menu();
// The known player's title screen for the graphics mode; a key pressed stops it and is dropped.
void show_title_screen();

// Shows a display file page by page (17 lines on the first page, 20 on the others, a
// "Press [ENTER] to continue..." between pages; a fatal event there ends the session).
// 0 when shown, -1 when the file could not be opened (nothing shown, nothing logged).
int show_display_file(const char *name);
