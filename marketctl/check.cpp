// marketctl check: the report of inspect_files.
#include <cstdio>

#include "common/dates.h"
#include "marketctl/commands.h"
#include "marketctl/ctl_lock.h"
#include "marketctl/inspect.h"
#include "marketctl/lock_messages.h"

int ctl_check(const CtlOptions &) {
    CtlLock lock;
    // The shared lock lets other readers in, but no writer can change one file between the two
    // reads.
    int taken = ctl_lock_take(&lock, 0, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    static Inspection in;
    char today[DATE_SIZE];
    inspect_files(&in, today_string(today));
    // The report is printed from memory, so the lock goes first and slow output does not keep
    // sessions waiting.
    ctl_lock_release(&lock);
    for (const Finding &f : in.findings)
        printf("%s%s\n", f.problem ? "PROBLEM " : "", f.text.c_str());
    if (in.problems == 0)
        printf("No problems found.\n");
    else
        printf("%d problem%s found.\n", in.problems, in.problems == 1 ? "" : "s");
    return in.problems == 0 ? 0 : 1;
}
