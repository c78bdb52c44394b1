// The time-controls compiler: timectl SOURCE DESTINATION.
#include "timectl/compile.h"

int main(int argc, char **argv) {
    return timectl_main(argc, argv);
}
