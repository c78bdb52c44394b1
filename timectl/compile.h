// Compiling the sysop's time-controls source into market.tim.
#pragma once

// The whole program: banner, arguments, compile, write. Returns the exit status (0 or 1).
int timectl_main(int argc, char **argv);
