// One binkd mailer run by a test: started in the foreground (never as a daemon) with a
// config the test wrote, watched until it listens, and stopped whatever becomes of the test.
//
// binkd forks a client manager and a process per session, and a session's process may
// outlive the manager that forked it, so each binkd runs in a process group of its own and
// is stopped by signalling the whole group. A small keeper process stands between the test
// and binkd: it holds one end of a socket pair, the test the other, and when the test's end
// closes (the test stopped it, or its process died in any way, SIGKILL included) it stops
// binkd's group (SIGTERM, then SIGKILL after a bounded wait) and exits. No binkd outlives
// its test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kit {

// The binkd program: $VTX_BINKD when set, else binkd on $PATH, else /usr/sbin/binkd (where
// the Debian package puts it, outside an ordinary user's $PATH). "" when there is none.
std::string binkd_program();

struct BinkdProcess {
    pid_t keeper = -1;     // the keeper process (the test's child), -1 when not running
    pid_t binkd = -1;      // binkd itself, leader of its own process group
    int control_fd = -1;   // the test's end of the keeper's control socket
};

// Starts `binkd -q CONFIG` in dir (its working folder) with standard output and error
// appended to console_log, then waits up to timeout_ms until it listens on 127.0.0.1:port.
// 0 when it does; -1 when it could not be started, -2 when it exited or did not listen in
// time (it is then stopped again and *process cleared).
int binkd_start(BinkdProcess *process, const std::string &dir, const std::string &config,
                const std::string &console_log, int port, int timeout_ms);

// Stops binkd: SIGTERM to its group (binkd then removes its busy flags and ends its
// sessions), SIGKILL to what is left after about 10 s. hard: SIGKILL at once, as a crash
// would (busy flags and partial files stay behind). Waits for the keeper; *process cleared.
// 0, or -1 when nothing was running.
int binkd_stop(BinkdProcess *process, bool hard = false);

// 1 while the binkd started by binkd_start still runs, else 0.
int binkd_running(const BinkdProcess &process);

// Runs `binkd -p -P ADDRESS CONFIG` in dir, output appended to console_log: one call to the
// node at address, after which binkd quits once its queue is empty. Its exit status, or -1
// when it could not be started or did not end within timeout_ms (it is then killed).
int binkd_poll(const std::string &dir, const std::string &config, const std::string &address,
               const std::string &console_log, int timeout_ms);

// 1 when a socket of process pid listens on 127.0.0.1:port (read from /proc), else 0.
int binkd_listens(pid_t pid, int port);

}   // namespace kit
