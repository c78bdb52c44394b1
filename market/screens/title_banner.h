// The game's title banner at the top of a cleared screen.
#pragma once

// Clears the screen and shows the banner for the screen mode.
void show_title_banner();
