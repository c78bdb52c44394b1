// Program start and the main command loop.
#pragma once

// Notes the session start, runs the start-up, draws the main screen and runs the main
// command loop; leaves only through end_session.
int market_main(int argc, char **argv);

// Ctrl-E in the main menu (for a caller with editor access): asks for the editor password on
// the prompt line, echoing one asterisk per character typed. The right password opens the
// editor and clears the count of wrong ones; a wrong one (and any answer while no password is
// configured) is logged, refused on the prompt line and counted, and the third wrong one in a
// session ends it. A fatal session event ends the session. The typed text is never shown or
// logged. Ends with the cash line redrawn.
void ask_editor_password();
