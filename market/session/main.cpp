// The door game: one run is one session for one caller.
#include "market/session/main_loop.h"

int main(int argc, char **argv) {
    return market_main(argc, argv);
}
