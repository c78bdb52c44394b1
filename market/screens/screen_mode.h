// The graphics mode every screen follows: the caller's own record decides it.
#pragma once

#include "market/screens/session_state.h"
#include "market/terminal/plain_output.h"

enum ScreenMode {
    MODE_PLAIN  = 0,   // printable ASCII, bold and normal only
    MODE_LINES  = 1,   // code page 437 line characters
    MODE_COLOUR = 2,   // line characters and colour
};

// A mode outside 0-2 (a damaged record, or a number set in the editor) is drawn as plain
// ASCII until the caller chooses a mode; the record keeps what it holds until then. Plain
// output draws every screen as plain ASCII, whatever the record holds.
inline int screen_mode() {
    if (plain_output())
        return MODE_PLAIN;
    int mode = player.graphics_mode;
    return mode >= MODE_PLAIN && mode <= MODE_COLOUR ? mode : MODE_PLAIN;
}
