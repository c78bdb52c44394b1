/*
 * Explains on standard error why the lock was not had: another copy outlasted the wait, or locking
 * itself failed.
 */
#include "marketctl/lock_messages.h"

#include <cstdio>

#include "marketctl/ctl_lock.h"

void lock_failure_message(int result) {
    if (result == CTL_LOCK_BUSY)
        fprintf(stderr, "marketctl: market.lck stayed held by another copy for %d seconds; "
                        "try again\n", CTL_LOCK_WAIT_MS / 1000);
    else
        fprintf(stderr, "marketctl: market.lck could not be opened or locked here\n");
}
