// The locks the sysop's tool takes: market.lck as every copy of the game takes it, and
// market.use, which running sessions hold shared.
//
// The tool holds market.lck on a descriptor of its own rather than through data_lock_take,
// which finishes a change left in the journal the moment it has the lock: the tool first
// reports what the journal holds, and only repair and reset go on to finish it. fcntl locks
// belong to the process, so nothing else in the tool may open market.lck.
#pragma once

constexpr int CTL_LOCK_WAIT_MS = 30000;   // sessions hold market.lck only for moments

enum CtlLockResult {
    CTL_LOCK_OK      =  0,
    CTL_LOCK_BUSY    = -1,   // another copy held it past the wait
    CTL_LOCK_FAILED  = -2,   // could not be opened or locked at all
    CTL_LOCK_UNTOLD  = -3,   // market.use: the file system offers no record locks
};

struct CtlLock {
    int fd;          // while held, else -1
};

// Takes market.lck in the working directory, shared or exclusive, waiting up to wait_ms.
// Returns a CtlLockResult; nothing is held on failure.
int ctl_lock_take(CtlLock *lock, int exclusive, int wait_ms);

// Takes the whole of market.use exclusively (its record lock, as sessions hold theirs) without
// waiting: CTL_LOCK_BUSY while any session runs; CTL_LOCK_UNTOLD where the file system offers
// no record locks, so that nobody can tell whether sessions run.
int ctl_presence_take(CtlLock *lock);

// Lets go (nothing when none is held).
void ctl_lock_release(CtlLock *lock);

// Lets go of a lock taken with ctl_lock_take for a while, keeping its descriptor;
// ctl_lock_resume takes it again, shared or exclusive, waiting up to wait_ms, and returns a
// CtlLockResult (on failure nothing is held; ctl_lock_release still closes the descriptor).
void ctl_lock_pause(CtlLock *lock);
int ctl_lock_resume(CtlLock *lock, int exclusive, int wait_ms);
