// Waiting for a file another process holds: blocked in the kernel, never spinning.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_access.h"
#include "common/patient_open.h"
#include "common/test_support.h"
#include "common/wait_clock.h"

namespace {

int64_t cpu_ms() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (int64_t)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// A child that holds a shared record lock (no flock) on the path, as a reader such as the
// board showing the bulletin may, until release_ms have passed (-1: until killed).
pid_t hold_record_lock(const char *path, int release_ms, int *ready_fd) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int fd = open(path, O_RDONLY);
        struct flock range = {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &range) != 0)
            _exit(1);
        if (write(ready[1], "x", 1) != 1)
            _exit(1);
        if (release_ms < 0)
            pause();
        wait_pause_ms(release_ms);
        _exit(0);
    }
    close(ready[1]);
    *ready_fd = ready[0];
    return pid;
}

}   // namespace

TEST(PatientOpen, AWriterWaitsForARecordLockBlockedAndGetsTheFileWhenItGoes) {
    ScopedWorkDir dir;
    FILE *f = fopen("market.bul", "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    struct Case {
        int release_ms;   // -1: the holder never lets go within the wait
        int wait_ms;
        int result;
    };
    const Case cases[] = {
        {-1, 1500, FILE_BUSY},
        {600, 10000, FILE_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.release_ms);
        int ready = -1;
        pid_t holder = hold_record_lock("market.bul", c.release_ms, &ready);
        ASSERT_GT(holder, 0);
        char byte;
        ASSERT_EQ(1, read(ready, &byte, 1));
        close(ready);

        FileHandle handle;
        file_init(&handle, "market.bul");
        int64_t cpu_before = cpu_ms();
        int64_t start = wait_clock_ms();
        int rc = file_open_waiting(&handle, FILE_REWRITE, 0, 1, c.wait_ms);
        int64_t waited = wait_clock_ms() - start;
        int64_t cpu = cpu_ms() - cpu_before;
        EXPECT_EQ(c.result, rc);
        if (rc == FILE_OK)
            file_close(&handle);
        // Blocked in the kernel, the wait costs next to no processor time; a loop of retries
        // would cost about as much as the wait itself.
        EXPECT_LT(cpu, waited / 4 + 50) << "waited " << waited << " ms";
        if (c.release_ms >= 0) {
            EXPECT_LT(waited, c.wait_ms / 2);
        }
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
}
