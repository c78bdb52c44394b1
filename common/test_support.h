// Helpers for the unit tests of the data library: a fresh working directory per test,
// whole-file bytes, whole player files, and a second process that holds a file open.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_access.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/records.h"
#include "common/test_temp_dir.h"

// Makes a fresh temporary directory the working directory for the life of the object and
// removes it afterwards; the game's file names are relative. It is made in `base` when
// given, else in $TMPDIR or /tmp.
class ScopedWorkDir {
public:
    explicit ScopedWorkDir(const char *base = nullptr) {
        if (getcwd(old_dir_, sizeof old_dir_) == nullptr)
            old_dir_[0] = '\0';
        snprintf(dir_, sizeof dir_, "%s", make_test_dir("vtx-common-", base).c_str());
        if (dir_[0] == '\0' || chdir(dir_) != 0)
            ADD_FAILURE() << "no temporary working directory";
    }
    ~ScopedWorkDir() {
        if (old_dir_[0] && chdir(old_dir_) != 0)
            ADD_FAILURE() << "cannot return to " << old_dir_;
        nftw(dir_, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    const char *path() const { return dir_; }

private:
    static int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
        return remove(path);
    }
    char old_dir_[PATH_MAX];
    char dir_[PATH_MAX];
};

inline std::vector<unsigned char> file_bytes(const char *path) {
    std::vector<unsigned char> bytes;
    FILE *f = fopen(path, "rb");
    if (f == nullptr)
        return bytes;
    int c;
    while ((c = fgetc(f)) != EOF)
        bytes.push_back((unsigned char)c);
    fclose(f);
    return bytes;
}

inline void put_file(const char *path, const std::vector<unsigned char> &bytes) {
    FILE *f = fopen(path, "wb");
    ASSERT_NE(nullptr, f) << path;
    if (!bytes.empty()) {
        EXPECT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
    }
    fclose(f);
}

inline bool file_exists(const char *path) {
    struct stat status;
    return lstat(path, &status) == 0;
}

// Writes market.plr afresh: the records in order, then extra_bytes bytes of 0x5a (a partial
// record at the end).
inline void write_players(const std::vector<Player> &players, size_t extra_bytes = 0) {
    int fd = open("market.plr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    for (const Player &p : players)
        ASSERT_EQ(PLAYER_FILE_SIZE, write_player(fd, &p));
    std::vector<unsigned char> junk(extra_bytes, 0x5a);
    if (extra_bytes) {
        ASSERT_EQ((ssize_t)extra_bytes, write(fd, junk.data(), extra_bytes));
    }
    close(fd);
}

// market.dat as read_stock_data reads it, the process's `market` left as it was; all zero
// when it cannot be read whole.
inline Market stored_market() {
    Market saved = market, stored;
    memset(&stored, 0, sizeof stored);
    if (read_stock_data() == 0)
        stored = market;
    market = saved;
    return stored;
}

// Every whole record of market.plr, in order; none when there is no such file.
inline std::vector<Player> read_players() {
    std::vector<Player> players;
    int fd = open("market.plr", O_RDONLY);
    if (fd < 0)
        return players;
    Player p;
    while (read_player(fd, &p) == PLAYER_FILE_SIZE)
        players.push_back(p);
    close(fd);
    return players;
}

// Every offered kind: what is available, held and sold short adds up to what was issued.
inline ::testing::AssertionResult units_balance(const Market &m, const std::vector<Player> &players) {
    for (int k = 0; k < COMPANY_COUNT; k++) {
        for (int t = 0; t < KIND_COUNT; t++) {
            if (m.companies[k].total[t] == 0)
                continue;
            int64_t out = m.companies[k].available[t];
            for (const Player &p : players)
                out += p.holdings[k].held[t] + (t == COMMON ? p.holdings[k].short_shares : 0);
            if (out != m.companies[k].total[t])
                return ::testing::AssertionFailure()
                       << "company " << k << " kind " << t << ": " << out << " of "
                       << m.companies[k].total[t] << " accounted for";
        }
    }
    return ::testing::AssertionSuccess();
}

// How a child process holds a file open.
enum HoldHow {
    HOLD_FILE_OPEN,     // file_open in the given mode: both locks
    HOLD_FLOCK_ONLY,    // only an exclusive flock
    HOLD_FCNTL_ONLY,    // only a whole-file fcntl write lock
    HOLD_BOTH_LOCKS,    // an exclusive flock and a whole-file fcntl write lock, taken
                        // directly on a file created if missing
};

// A second process that holds a file until released. fcntl locks never conflict within one
// process, so lock tests need a real second process.
struct Holder {
    pid_t pid;
    int release_fd;
    bool holding;       // the child got what it was asked for
};

inline Holder hold_in_child(const char *path, HoldHow how, int mode = FILE_UPDATE) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        return {-1, -1, false};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        char answer = 'n';
        FileHandle handle;
        file_init(&handle, path);
        int fd = -1;
        if (how == HOLD_FILE_OPEN) {
            if (file_open(&handle, mode, 1, 0) == FILE_OK)
                answer = 'y';
        } else {
            fd = open(path, how == HOLD_BOTH_LOCKS ? O_RDWR | O_CREAT : O_RDWR, 0600);
            struct flock record;
            memset(&record, 0, sizeof record);
            record.l_type = F_WRLCK;
            record.l_whence = SEEK_SET;
            if (fd >= 0 && how == HOLD_FLOCK_ONLY && flock(fd, LOCK_EX | LOCK_NB) == 0)
                answer = 'y';
            if (fd >= 0 && how == HOLD_FCNTL_ONLY && fcntl(fd, F_SETLK, &record) == 0)
                answer = 'y';
            if (fd >= 0 && how == HOLD_BOTH_LOCKS && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                fcntl(fd, F_SETLK, &record) == 0)
                answer = 'y';
        }
        if (write(ready[1], &answer, 1) != 1)
            _exit(2);
        char c;
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char answer = 'n';
    if (read(ready[0], &answer, 1) != 1)
        answer = 'n';
    close(ready[0]);
    return {pid, release[1], answer == 'y'};
}

inline void release_holder(Holder *holder) {
    if (holder->pid <= 0)
        return;
    close(holder->release_fd);
    int status = 0;
    waitpid(holder->pid, &status, 0);
    holder->pid = -1;
}

// Runs body in a child process and returns what it returned (0 to 255), or -1 when the
// child did not exit normally. For calls that must fail under limits set in the child only.
template <typename Body>
int run_in_child(Body body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(body() & 0xff);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// One field of a record's file image.
struct FieldSpan {
    int at;
    int size;
};

// Distinct values for filling records field by field, with both halves of every integer
// non-zero and every other one negative, so a field at a wrong offset or in the wrong byte
// order shows.
struct ValueSource {
    int next = 1;
    int16_t i16() {
        int v = next++;
        return (int16_t)((v % 2) ? -(0x0101 * (v % 60) + 3) : 0x0101 * (v % 60) + 0x1000);
    }
    int32_t i32() {
        int v = next++;
        return (v % 2) ? -(0x01030507 + 11 * v) : 0x02040608 + 13 * v;
    }
    // Text of the field's full width: a short text, its NUL, and older bytes after it.
    void text(char *field, int width) {
        int v = next++;
        for (int i = 0; i < width; i++)
            field[i] = (char)('A' + (v + i) % 26);
        field[width / 3] = '\0';
    }
};

// The bytes a record's image has after a read that got only the first `cut` bytes of
// `source` into memory that held `before`: whole fields from source, every other field as
// it was.
inline std::vector<unsigned char> bytes_after_cut(const std::vector<FieldSpan> &spans,
                                                  const std::vector<unsigned char> &source,
                                                  const std::vector<unsigned char> &before,
                                                  int cut) {
    std::vector<unsigned char> out = before;
    for (const FieldSpan &span : spans)
        if (span.at + span.size <= cut)
            for (int i = 0; i < span.size; i++)
                out[span.at + i] = source[span.at + i];
    return out;
}

// The spans must tile the record exactly: checks a layout table against the record size.
inline void expect_spans_tile(const std::vector<FieldSpan> &spans, int size) {
    int at = 0;
    for (const FieldSpan &span : spans) {
        EXPECT_EQ(at, span.at);
        at = span.at + span.size;
    }
    EXPECT_EQ(size, at);
}
