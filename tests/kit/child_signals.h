// For a child between fork and exec.
#pragma once

namespace kit {

// Every signal at its default and none blocked, as a board starts its programs, whatever
// the test process ignores or blocks. Async-signal-safe.
void reset_signals_for_exec();

}   // namespace kit
