// The graphics mode every screen of this folder follows: the caller's own record decides it.
#pragma once

#include "market/session/session.h"

enum ScreenMode {
    MODE_PLAIN  = 0,   // printable ASCII, bold and normal only
    MODE_LINES  = 1,   // code page 437 line characters
    MODE_COLOUR = 2,   // line characters and colour
};

inline int screen_mode() { return player.graphics_mode; }
