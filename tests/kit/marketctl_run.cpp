/*
 * Starts marketctl as a child with its output in a file; the waiting form adds a throw-away log to
 * the starting one and reads it back once waitpid has seen the child's end.
 */
#include "tests/kit/marketctl_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/kit/paths.h"

namespace kit {

pid_t start_marketctl(const std::string &dir, const std::vector<std::string> &args,
                      const std::string &log_path) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        // Streams 1 and 2 share this one descriptor, which keeps their text in the order written.
        int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || log < 0 || dup2(in, 0) < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0)
            _exit(126);
        std::string program = build_dir() + "/marketctl";
        std::vector<std::string> all = {program, "--dir", dir};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of all, so all must stay unchanged until execv.
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Only a failed execv gets here; the waiting parent sees status 127, not -1.
        _exit(127);
    }
    return pid;
}

int run_marketctl(const std::string &dir, const std::vector<std::string> &args, std::string *out) {
    TempDir outputs("vtx-ctl");
    pid_t pid = start_marketctl(dir, args, outputs.file("out"));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    if (out != nullptr)
        *out = read_file(outputs.file("out"));
    return WEXITSTATUS(status);
}

}   // namespace kit
