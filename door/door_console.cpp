#include "door/door_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "door/door_core.h"

// --- terminal modes

struct SavedMode {
    int            fd;       // -1: nothing saved
    struct termios mode;
};

namespace {

SavedMode saved_modes[2] = {{-1, {}}, {-1, {}}};

const int FATAL_SIGNALS[] = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS};
constexpr int FATAL_SIGNAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];
struct sigaction previous_fatal[FATAL_SIGNAL_COUNT];
int fatal_installed;

}   // namespace

void door_console_restore() {
    // Restored in the reverse order of saving: when both descriptors are one terminal the
    // first saved mode is the original one.
    for (int i = 1; i >= 0; i--) {
        if (saved_modes[i].fd >= 0) {
            tcsetattr(saved_modes[i].fd, TCSAFLUSH, &saved_modes[i].mode);
            saved_modes[i].fd = -1;
        }
    }
}

namespace {

// A fatal signal: the terminal back to normal, then the previous handling (the default
// action, or a sanitizer's report) with the signal raised again.
void door_fatal_signal(int signal_number) {
    door_console_restore();   // tcsetattr is async-signal-safe
    for (int i = 0; i < FATAL_SIGNAL_COUNT; i++) {
        if (FATAL_SIGNALS[i] == signal_number)
            sigaction(signal_number, &previous_fatal[i], nullptr);
    }
    raise(signal_number);
}

void door_fatal_install() {
    if (fatal_installed)
        return;
    fatal_installed = 1;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = door_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < FATAL_SIGNAL_COUNT; i++)
        sigaction(FATAL_SIGNALS[i], &action, &previous_fatal[i]);
}

}   // namespace

void door_console_raw() {
    int fds[2] = {STDIN_FILENO, STDOUT_FILENO};
    struct termios modes[2];
    int terminal[2] = {0, 0};
    for (int i = 0; i < 2; i++)   // both saved before either changes: they may be one tty
        terminal[i] = isatty(fds[i]) && tcgetattr(fds[i], &modes[i]) == 0;
    struct stat in_stat, out_stat;
    if (terminal[0] && terminal[1] && fstat(fds[0], &in_stat) == 0 &&
        fstat(fds[1], &out_stat) == 0 && in_stat.st_rdev == out_stat.st_rdev)
        terminal[1] = 0;          // one terminal: set it once
    for (int i = 0; i < 2; i++) {
        if (!terminal[i] || saved_modes[i].fd >= 0)
            continue;
        struct termios raw = modes[i];
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        saved_modes[i].fd = fds[i];
        saved_modes[i].mode = modes[i];
        tcsetattr(fds[i], TCSANOW, &raw);
    }
    if (saved_modes[0].fd >= 0 || saved_modes[1].fd >= 0)
        door_fatal_install();
}

// --- signals

namespace {

volatile sig_atomic_t hangup_flag;
volatile sig_atomic_t window_flag;
int signal_pipe[2] = {-1, -1};
int signals_installed;

// SIGHUP and SIGTERM: the hang-up; SIGWINCH: the terminal was resized. Either is noted, and
// a waiting poll() woken to look at it.
void door_on_signal(int signal_number) {
    int saved = errno;
    if (signal_number == SIGWINCH)
        window_flag = 1;
    else
        hangup_flag = 1;
    if (signal_pipe[1] >= 0) {
        ssize_t n = write(signal_pipe[1], "s", 1);
        (void)n;
    }
    errno = saved;
}

}   // namespace

int door_hangup_signalled() { return hangup_flag != 0; }

int door_window_signalled() {
    if (!window_flag)
        return 0;
    window_flag = 0;
    return 1;
}

int door_signal_fd() { return signal_pipe[0]; }

void door_signal_drain() {
    char bytes[64];
    while (signal_pipe[0] >= 0 && read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void door_signals_install(int ignore_interrupt) {
    if (ignore_interrupt)
        signal(SIGINT, SIG_IGN);
    if (signals_installed)
        return;
    signals_installed = 1;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);   // a write past the file-size limit fails, and is reported
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signal_pipe[0] = signal_pipe[1] = -1;   // still works: poll wakes with EINTR
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = door_on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;   // no SA_RESTART: a blocked read or write returns at once
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A resize interrupts nothing that would not just go on.
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

// --- locale

int door_locale_is_utf8() {
    const char *current = setlocale(LC_CTYPE, nullptr);
    char saved[128];
    strncpy(saved, current ? current : "C", sizeof saved - 1);
    saved[sizeof saved - 1] = '\0';
    int utf8 = 0;
    if (setlocale(LC_CTYPE, "")) {
        const char *codeset = nl_langinfo(CODESET);
        utf8 = codeset && strcasecmp(codeset, "UTF-8") == 0;
    } else {
        // The named locale is not installed: its name still tells the terminal's encoding.
        const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        for (const char *name : names) {
            const char *value = getenv(name);
            if (value && value[0]) {
                utf8 = strcasestr(value, "UTF-8") != nullptr || strcasestr(value, "UTF8") != nullptr;
                break;
            }
        }
    }
    setlocale(LC_CTYPE, saved);
    return utf8;
}
