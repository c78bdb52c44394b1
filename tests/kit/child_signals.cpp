/*
 * Undoes signal state a child inherits and exec would keep: ignored signals and the blocked mask.
 */
#include "tests/kit/child_signals.h"

#include <signal.h>

#include <cstring>

namespace kit {

void reset_signals_for_exec() {
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; sig++)
        sigaction(sig, &dfl, nullptr);
    // Unblocked last, so a pending signal meets the default action, not an inherited handler.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}   // namespace kit
