// Holds on a file for work that must never overlap with another copy of the game.
#pragma once

// Takes both advisory locks on the descriptor, exclusive and without waiting: the whole-file
// flock and the whole-file fcntl write lock. True only when neither was refused by another
// holder; a lock kind the file system does not offer counts as granted. On false, whatever
// was taken is released again.
//
// Both must be won. Were one enough, two copies racing for the same file could each win a
// different one (the first takes the flock, the second the fcntl lock before the first gets
// to it) and both go ahead.
bool lock_exclusive_both(int fd);

// The same with both locks shared, for reading a file that no writer may change meanwhile.
bool lock_shared_both(int fd);
