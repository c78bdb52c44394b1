// Why the last change of the shared data failed: which file, and the system's reason.
//
// The data lock (data_lock.h) and the journal (journal.h) answer with result codes that say
// what did not happen; the sysop needs to know which file stood in the way and why. Each of
// them notes the first fault of an attempt here, so the caller can log it.
#pragma once

struct DataFault {
    const char *file;   // "market.lck", "market.jnl", "market.dat", "market.plr", "market.tmp";
                        // null: nothing noted (a wait that ran out, or no fault)
    int error;          // errno of the failure; 0 when the name is not a regular file
};

// Forgets any fault noted: called as an attempt begins.
void data_fault_clear();

// Notes the fault unless one is noted already (the first one is the cause; what fails after
// it, such as taking a change back, follows from it).
void data_fault_note(const char *file, int error);

// The fault noted since the last data_fault_clear (file null when none).
DataFault data_fault_last();

// The reason in words: strerror of the error, or "not a regular file".
const char *data_fault_reason(const DataFault &fault);
