/*
 * Backs up the data files one at a time: each is opened, checked, copied to a temporary file in
 * the target folder, flushed and renamed into place. The first failure stops the run, while a file
 * that does not exist is passed over. A folder made by backup_new_dir can be handed to
 * backup_files, which accepts one that already exists. Names are relative, so the working
 * directory must be the data directory.
 */
#include "marketctl/backup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/journal.h"
#include "common/os_calls.h"

namespace {

int copy_bytes(int from, int to) {
    // The static block keeps 64 KB off the stack, but it is shared between calls, so two copies
    // must not run at once in different threads.
    static unsigned char block[64 * 1024];
    for (;;) {
        ssize_t n = read(from, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        // write may take fewer bytes than asked, so the rest of the block is sent again from where
        // it stopped.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, block + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return -1;
            done += w;
        }
    }
}

// One file into dir. 1 copied, 0 not there, -1 failed.
int copy_one(const char *name, const std::string &dir, std::string *error) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the name, and O_NONBLOCK keeps the
    // open from hanging on a FIFO.
    int from = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) {
        if (errno == ENOENT)
            return 0;
        *error = std::string(name) + ": " + strerror(errno);
        return -1;
    }
    struct stat status;
    // The check is made on the open descriptor, so it describes the very file that will be read.
    if (fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(from);
        *error = std::string(name) + ": not a regular file";
        return -1;
    }
    // The temporary file is in the target folder because rename cannot cross file systems.
    std::string temporary = dir + "/." + name + ".XXXXXX";
    std::vector<char> path(temporary.begin(), temporary.end());
    path.push_back('\0');
    int to = mkstemp(path.data());
    if (to < 0) {
        close(from);
        *error = dir + ": " + strerror(errno);
        return -1;
    }
    // The data is flushed before the rename, so a crash cannot leave the final name on unwritten
    // contents.
    int rc = copy_bytes(from, to) == 0 && fsync(to) == 0 ? 0 : -1;
    // The calls to close and unlink below may change errno, so the cause of the first failure is
    // kept for the message.
    int saved = errno;
    close(from);
    if (close(to) != 0 && rc == 0) {
        rc = -1;
        saved = errno;
    }
    std::string final_path = dir + "/" + name;
    if (rc == 0 && rename(path.data(), final_path.c_str()) != 0) {
        rc = -1;
        saved = errno;
    }
    if (rc != 0) {
        unlink(path.data());
        *error = final_path + ": " + strerror(saved);
        return -1;
    }
    return 1;
}

}   // namespace

int backup_files(const std::string &dir, std::vector<std::string> *copied, std::string *error) {
    copied->clear();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = dir + ": " + strerror(errno);
        return -1;
    }
    struct stat status;
    if (stat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *error = dir + ": not a directory";
        return -1;
    }
    // market.lgd and market.act go with the files they speak of: a board in a league put back
    // from the copies has its league day and its activity log as they were with them.
    static const char *names[] = {"market.dat", "market.plr", "market.cfg", "market.tim",
                                  "market.jnl", "market.lgd", "market.act"};
    for (const char *name : names) {
        // An empty journal keeps its file and blocks with only its first bytes cleared: it
        // is copied only while it holds a change (one a killed copy left unfinished).
        if (std::strcmp(name, "market.jnl") == 0 && !journal_pending())
            continue;
        // A result of 0 means the file was absent: it is neither an error nor listed in copied.
        int rc = copy_one(name, dir, error);
        if (rc < 0)
            return -1;
        if (rc == 1)
            copied->push_back(name);
    }
    (void)fsync_directory(dir.c_str());
    return 0;
}

int backup_new_dir(std::string *dir) {
    time_t now = time(nullptr);
    struct tm local;
    char stamp[32];
    if (localtime_r(&now, &local) == nullptr ||
        strftime(stamp, sizeof stamp, "backup-%Y%m%d-%H%M%S", &local) == 0)
        return -1;
    for (int n = 1; n < 100; n++) {
        std::string name = stamp;
        if (n > 1)
            name += "-" + std::to_string(n);
        // mkdir both tests and claims the name, so two backups in the same second get different
        // folders: the plain stamp, then -2, up to -99.
        if (mkdir(name.c_str(), 0700) == 0) {
            *dir = name;
            (void)fsync_directory(".");
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
