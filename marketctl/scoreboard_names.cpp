/*
 * Shortens a name by searching for blanks from both ends, so middle words drop out; an empty or
 * all-blank name gives an empty string.
 */
#include "marketctl/scoreboard_names.h"

std::string scoreboard_initials(const std::string &name) {
    size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    size_t first_end = name.find(' ', start);
    if (first_end == std::string::npos)
        return name.substr(start);
    size_t last = name.find_last_of(' ') + 1;   // the name's end has no blank
    return name.substr(start, first_end - start) + " " + name[last] + ".";
}
