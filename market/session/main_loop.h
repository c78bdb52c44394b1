// Program start and the main command loop.
#pragma once

// Notes the session start, runs the start-up, draws the main screen and runs the main
// command loop; leaves only through end_session.
int market_main(int argc, char **argv);
