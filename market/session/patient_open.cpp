// Bounded waiting for a file another copy of the game holds.
#include "market/session/patient_open.h"

#include <cerrno>
#include <ctime>

int patient_open_tries = PATIENT_OPEN_TRIES;

void patient_pause() {
    // The pause must stay below 1000 ms, since nanosleep refuses a tv_nsec of a full second.
    struct timespec pause = {0, PATIENT_OPEN_PAUSE_MS * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int file_open_patiently(FileHandle *handle, int mode, int binary, int create) {
    int rc = file_open(handle, mode, binary, create);
    // The first open counts as a try: with patient_open_tries at 2 there is one pause and one more
    // open.
    for (int tries = 1; rc == FILE_BUSY && !file_open_found_no_plain_file() &&
                        tries < patient_open_tries;
         tries++) {
        patient_pause();
        rc = file_open(handle, mode, binary, create);
    }
    return rc;
}
