// Player names as a published scoreboard shows them.
#pragma once

#include <string>

// A stored name (code page 437, trailing blanks dropped) cut to its first word and the
// initial of its last: "ANN CARROLL" and "ANN MARIE CARROLL" become "ANN C.", a name of one
// word stays as it is. Blanks at the start are skipped.
std::string scoreboard_initials(const std::string &name);
