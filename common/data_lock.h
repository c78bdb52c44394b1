// The one lock that orders every change to the game's shared data.
//
// market.dat and market.plr change only while a copy holds market.lck exclusively: a trade,
// a session end, the daily step, the editor's write-back, the sysop tool. Whoever only needs
// the two files to agree (the start-up's date check and read of the market) holds it shared.
// market.lck itself is never written or renamed, so every copy locks the same file.
//
// Waiting for the lock is a blocking wait that ends the moment the holder lets go, bounded
// by a deadline; nobody sleeps and polls. Whoever takes the lock first finishes a change
// that a killed copy left in the journal (journal.h), so nobody ever reads the files
// between the halves of a change.
#pragma once

enum DataLockMode {
    DATA_UNLOCKED  = 0,
    DATA_SHARED    = 1,
    DATA_EXCLUSIVE = 2,
};

enum DataLockResult {
    DATA_LOCK_OK      =  0,
    DATA_LOCK_TIMEOUT = -1,   // another copy held it past the deadline (perhaps cut short
                              // by the give-up check)
    DATA_LOCK_FAILED  = -2,   // market.lck could not be opened or locked at all
    DATA_LOCK_JOURNAL = -3,   // held, but an unfinished change could not be finished
};
// On DATA_LOCK_FAILED and DATA_LOCK_JOURNAL the file at fault and the reason are noted
// (data_fault.h).

constexpr int DATA_LOCK_START_WAIT_MS = 5000;    // start-up: the caller is waiting
constexpr int DATA_LOCK_SAVE_WAIT_MS  = 30000;   // saves: giving up would lose the caller's data
constexpr int DATA_LOCK_GIVE_UP_POLL_MS  = 200;   // see data_lock_give_up_when
constexpr int DATA_LOCK_GIVE_UP_GRACE_MS = 2000;

struct DataLock {
    int fd;     // market.lck while held, -1 otherwise
    int mode;   // DataLockMode
};

void data_lock_init(DataLock *lock);

// Takes market.lck in the working directory, shared or exclusive, waiting up to wait_ms
// milliseconds. Any unfinished change in the journal is finished first (taking the lock
// exclusively for a moment when asked for a shared one). Returns a DataLockResult; on
// DATA_LOCK_JOURNAL the lock is held all the same (the files may be read, but should not be
// changed). On the other failures nothing is held.
int data_lock_take(DataLock *lock, int mode, int wait_ms);

// Lets go of the lock (nothing when none is held).
void data_lock_release(DataLock *lock);

// Sets the check a wait in data_lock_take asks every DATA_LOCK_GIVE_UP_POLL_MS. Once it has
// answered non-zero, every wait for market.lck ends at the latest DATA_LOCK_GIVE_UP_GRACE_MS
// after that moment (DATA_LOCK_TIMEOUT), and later takes try only without waiting. The game
// answers whether its caller has hung up: nobody is left to wait for the save, and the node
// must be free for the next caller; the grace still rides out another copy's moment with
// the lock. Null: no check (the waits run to their deadlines).
void data_lock_give_up_when(int (*give_up)());

// The whole-file flock and fcntl lock on a descriptor, shared or exclusive, waiting until the
// deadline (wait_clock_ms) passes. 0 when both are held (a kind the file system does not offer
// counts as held), -1 when the deadline passed, -2 on any other failure; on failure nothing
// is held. Both kinds are always taken in the same order, flock first, so two copies never
// each wait for the other.
int lock_wait_both(int fd, int exclusive, long long deadline_ms);

// The fcntl lock alone on length bytes of the file from start (length 0: to the end of any
// file), shared or exclusive, waiting until the deadline passes. 0 held, 1 when the file
// system offers no such lock (nothing held), -1 when the deadline passed, -2 on any other
// failure. An exclusive lock needs a descriptor open for writing.
int lock_wait_range(int fd, int exclusive, long long start, long long length,
                    long long deadline_ms);
