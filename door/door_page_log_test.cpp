// The page log is a plain file or nothing: a named pipe in its place once held the page, and
// the caller's whole session, in open() for a reader that never came.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/test_temp_dir.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"

namespace {

TEST(DoorPageLog, APipeInItsPlaceNeitherHoldsThePageNorIsWritten) {
    std::string pattern = make_test_dir("door_page_log_test.");
    ASSERT_FALSE(pattern.empty());
    std::string log = pattern + "/page.log";
    ASSERT_EQ(0, mkfifo(log.c_str(), 0600));
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(5);   // a blocked open() ends the child by SIGALRM
        door_test_begin("");
        snprintf(od_control.page_log_path, sizeof od_control.page_log_path, "%s", log.c_str());
        od_control.page_seconds = 2;
        od_page();
        _exit(door_test_output().find("Paging the sysop...") == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat after;
    ASSERT_EQ(0, lstat(log.c_str(), &after));
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    ASSERT_EQ(0, system(("rm -rf '" + std::string(pattern) + "'").c_str()));
}

}  // namespace
