// The sysop's tool as a test runs it: the real marketctl of this build, in a process of its
// own, with its output kept in a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kit {

// Starts `marketctl --dir dir ARGS` with no input and its standard output and error appended
// to log_path; its pid, or -1.
pid_t start_marketctl(const std::string &dir, const std::vector<std::string> &args,
                      const std::string &log_path);

// Runs it to its end: its exit status, or -1 when it did not exit. Its standard output and
// error (in the order written) into *out when given.
int run_marketctl(const std::string &dir, const std::vector<std::string> &args,
                  std::string *out = nullptr);

}   // namespace kit
