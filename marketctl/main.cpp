// The sysop's tool for the data files: marketctl COMMAND.
#include "marketctl/commands.h"

int main(int argc, char **argv) {
    return marketctl_main(argc, argv);
}
