#include "tests/league/binkd_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tests/kit/child_signals.h"

namespace kit {

namespace {

using Clock = std::chrono::steady_clock;

const int STOP_WAIT_MS = 10000;   // how long a stopped binkd may take to end its sessions

void sleep_ms(int ms) {
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long elapsed_ms(Clock::time_point since) {
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since)
        .count();
}

int is_executable(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Closes every descriptor from 3 up except the ones in keep.
void close_all_but(std::vector<int> keep) {
    std::sort(keep.begin(), keep.end());
    unsigned from = 3;
    for (int fd : keep) {
        if (fd < (int)from)
            continue;
        if ((unsigned)fd > from)
            close_range(from, (unsigned)fd - 1, 0);
        from = (unsigned)fd + 1;
    }
    close_range(from, ~0U, 0);
}

// Reaps every child the keeper has (binkd and the processes it left behind, which come to
// the keeper as their subreaper) until none is left or ms have passed. 1 when none is left.
int reap_all(int ms) {
    Clock::time_point begun = Clock::now();
    for (;;) {
        pid_t got = waitpid(-1, nullptr, WNOHANG);
        if (got < 0 && errno == ECHILD)
            return 1;
        if (got > 0)
            continue;
        if (elapsed_ms(begun) >= ms)
            return 0;
        sleep_ms(20);
    }
}

// The keeper, in the child of fork (a copy of the test process with its one thread): starts
// binkd in a process group of its own, reports binkd's pid on ready_fd, then waits for the
// test's word on control_fd ('K': kill hard; anything else, or the socket's end: stop) or for
// binkd's own end. Exits with binkd's status when binkd ended by itself, else 0.
[[noreturn]] void keep(int control_fd, int ready_fd, int log_fd, const std::string &dir,
                       std::vector<char *> &argv) {
    close_all_but({control_fd, ready_fd, log_fd});
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        int null_fd = open("/dev/null", O_RDONLY);
        if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(log_fd, 1) < 0 || dup2(log_fd, 2) < 0)
            _exit(126);
        close_range(3, ~0U, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        reset_signals_for_exec();
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child > 0)
        setpgid(child, child);   // whichever of the two runs first
    ssize_t told = write(ready_fd, &child, sizeof child);
    close(ready_fd);
    if (child < 0 || told != (ssize_t)sizeof child)
        _exit(1);

    char order = 0;
    for (;;) {
        struct pollfd p = {control_fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            if (read(control_fd, &order, 1) != 1)
                order = 0;
            break;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            kill(-child, SIGKILL);
            reap_all(STOP_WAIT_MS);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
    }
    if (order != 'K') {
        kill(-child, SIGTERM);
        reap_all(STOP_WAIT_MS);
    }
    kill(-child, SIGKILL);
    reap_all(STOP_WAIT_MS);
    _exit(0);
}

// Starts the keeper for binkd with these arguments. 0, or -1.
int keeper_start(BinkdProcess *process, const std::string &dir,
                 const std::vector<std::string> &args, const std::string &console_log) {
    *process = BinkdProcess();
    std::string program = binkd_program();
    if (program.empty())
        return -1;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int log_fd = open(console_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int control[2] = {-1, -1}, ready[2] = {-1, -1};
    // The control end is a socket so that a word to a keeper already gone (binkd ended on
    // its own) is an error, not SIGPIPE.
    int rc = log_fd >= 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) == 0 &&
                     pipe2(ready, O_CLOEXEC) == 0
                 ? 0
                 : -1;
    pid_t keeper = rc == 0 ? fork() : -1;
    if (keeper == 0)
        keep(control[0], ready[1], log_fd, dir, argv);
    for (int fd : {log_fd, control[0], ready[1]})
        if (fd >= 0)
            close(fd);
    pid_t binkd = -1;
    if (keeper > 0) {
        process->keeper = keeper;
        process->control_fd = control[1];
        if (read(ready[0], &binkd, sizeof binkd) != (ssize_t)sizeof binkd)
            binkd = -1;
        process->binkd = binkd;
    } else if (control[1] >= 0) {
        close(control[1]);
    }
    if (ready[0] >= 0)
        close(ready[0]);
    if (keeper > 0 && binkd <= 0)
        binkd_stop(process);
    return keeper > 0 && binkd > 0 ? 0 : -1;
}

// Waits up to ms for the keeper to end; its exit status, or -1 when it still runs.
int keeper_wait(BinkdProcess *process, int ms) {
    Clock::time_point begun = Clock::now();
    for (;;) {
        int status;
        if (waitpid(process->keeper, &status, WNOHANG) == process->keeper) {
            if (process->control_fd >= 0)
                close(process->control_fd);
            *process = BinkdProcess();
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (elapsed_ms(begun) >= ms)
            return -1;
        sleep_ms(20);
    }
}

}   // namespace

std::string binkd_program() {
    const char *env = std::getenv("VTX_BINKD");
    if (env != nullptr && *env != '\0')
        return is_executable(env) ? env : "";
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (size_t from = 0; from <= dirs.size();) {
        size_t colon = dirs.find(':', from);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string candidate = dirs.substr(from, colon - from) + "/binkd";
        if (colon > from && is_executable(candidate))
            return candidate;
        from = colon + 1;
    }
    return is_executable("/usr/sbin/binkd") ? "/usr/sbin/binkd" : "";
}

int binkd_start(BinkdProcess *process, const std::string &dir, const std::string &config,
                const std::string &console_log, int port, int timeout_ms) {
    if (keeper_start(process, dir, {"-q", config}, console_log) != 0)
        return -1;
    Clock::time_point begun = Clock::now();
    while (binkd_running(*process) && !binkd_listens(process->binkd, port)) {
        if (elapsed_ms(begun) >= timeout_ms)
            break;
        sleep_ms(20);
    }
    if (binkd_running(*process) && binkd_listens(process->binkd, port))
        return 0;
    binkd_stop(process, true);
    return -2;
}

int binkd_stop(BinkdProcess *process, bool hard) {
    if (process->keeper <= 0)
        return -1;
    if (hard && process->control_fd >= 0) {
        ssize_t ignored = send(process->control_fd, "K", 1, MSG_NOSIGNAL);
        (void)ignored;
    }
    if (process->control_fd >= 0)
        close(process->control_fd);
    process->control_fd = -1;
    keeper_wait(process, 3 * STOP_WAIT_MS);
    if (process->keeper > 0) {   // a keeper that does not end is killed with what it keeps
        kill(-process->binkd, SIGKILL);
        kill(process->keeper, SIGKILL);
        waitpid(process->keeper, nullptr, 0);
        *process = BinkdProcess();
    }
    return 0;
}

int binkd_running(const BinkdProcess &process) {
    if (process.keeper <= 0)
        return 0;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // Looks without reaping, so binkd_stop still collects the keeper.
    if (waitid(P_PID, (id_t)process.keeper, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return 0;
    return info.si_pid == 0 ? 1 : 0;
}

int binkd_poll(const std::string &dir, const std::string &config, const std::string &address,
               const std::string &console_log, int timeout_ms) {
    BinkdProcess process;
    if (keeper_start(&process, dir, {"-q", "-p", "-P", address, config}, console_log) != 0)
        return -1;
    int status = keeper_wait(&process, timeout_ms);
    if (status < 0)
        binkd_stop(&process, true);
    return status;
}

int binkd_listens(pid_t pid, int port) {
    // /proc/net/tcp: "sl local_address rem_address st ... inode", addresses in hex, the
    // address in the host's byte order as one word (127.0.0.1 on x86: 0100007F), state 0A
    // for LISTEN.
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%08X:%04X", (unsigned)htonl(INADDR_LOOPBACK),
                  (unsigned)port);
    std::set<std::string> inodes;
    FILE *f = std::fopen("/proc/net/tcp", "r");
    if (f == nullptr)
        return 0;
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char local[64], remote[64], state[8], inode[32];
        if (std::sscanf(line, "%*s %63s %63s %7s %*s %*s %*s %*s %*s %31s", local, remote, state,
                        inode) == 4 &&
            std::strcmp(local, wanted) == 0 && std::strcmp(state, "0A") == 0)
            inodes.insert(std::string("socket:[") + inode + "]");
    }
    std::fclose(f);
    if (inodes.empty())
        return 0;
    std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(fd_dir.c_str());
    if (d == nullptr)
        return 0;
    int found = 0;
    while (struct dirent *e = readdir(d)) {
        char target[128];
        ssize_t n = readlink((fd_dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        if (inodes.count(target) != 0)
            found = 1;
    }
    closedir(d);
    return found;
}

}   // namespace kit
