// The messages of a lock that could not be had.
#pragma once

// Prints why market.lck could not be taken (a CtlLockResult) on standard error.
void lock_failure_message(int result);
