/*
 * Runs file_open and its helpers on real files and compares result codes, handle fields, attempt
 * counts and the bytes left on disk. Cases about another copy of the game use a second process,
 * because fcntl locks never conflict within one process. Cases that lower a process limit or might
 * block go through run_in_child. The attempt count and the no-plain-file flag are shared by all
 * handles and reset by each file_open, so the tests read them before opening anything else.
 */
#include "common/file_access.h"

#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/os_calls_double.h"
#include "common/test_support.h"

namespace {

// The values are not contiguous (1, 2, 8, 10), so tests walk this list instead of a range.
// FILE_READ is the one mode with shared locks.
const int ALL_MODES[] = {FILE_READ, FILE_REWRITE, FILE_APPEND, FILE_UPDATE};

// The terminating NUL is not stored: "abcdef" makes a file of six bytes.
void write_text_file(const char *path, const char *text) {
    put_file(path, std::vector<unsigned char>(text, text + strlen(text)));
}

// Built from the whole byte range, not from a C string, so a stray NUL in the file shows up as a
// mismatch.
std::string file_text(const char *path) {
    std::vector<unsigned char> bytes = file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(FileOpen, MissingFileWithoutCreationIsMissing) {
    ScopedWorkDir dir;
    for (int mode : ALL_MODES) {
        FileHandle h;
        file_init(&h, "nothere.dat");
        EXPECT_EQ(FILE_MISSING, file_open(&h, mode, 1, 0)) << "mode " << mode;
        EXPECT_EQ(0, h.state);
        EXPECT_EQ(-1, h.fd);
        EXPECT_EQ(nullptr, h.stream);
        // Without create, ENOENT ends the loop at once; only busy or refused files get three
        // attempts.
        EXPECT_EQ(1, file_open_attempts());
        EXPECT_FALSE(file_exists("nothere.dat"));
    }
}

TEST(FileOpen, CreatesMissingFileEmptyWithOwnerOnlyPermissions) {
    ScopedWorkDir dir;
    // With the mask at 0, the permission bits on disk are exactly those given to open(), so the
    // 0600 checked below is file_open's own choice.
    mode_t old_mask = umask(0);
    for (int mode : ALL_MODES) {
        // One name per mode, such as new1.dat and new10.dat, so that each mode starts from a
        // missing file.
        std::string name = "new" + std::to_string(mode) + ".dat";
        FileHandle h;
        file_init(&h, name.c_str());
        ASSERT_EQ(FILE_OK, file_open(&h, mode, 1, 1)) << "mode " << mode;
        EXPECT_EQ(mode + 1, h.state);
        EXPECT_EQ(1, h.binary);
        EXPECT_NE(nullptr, h.stream);
        EXPECT_EQ(2, file_open_attempts()) << "the missing try, then the creating one";
        // A sentinel: read_int16 stores its result only when both bytes arrive, so 77 must survive
        // the read at end of file.
        int16_t value = 77;
        EXPECT_EQ(0, read_int16(h.fd, &value)) << "a created file reads empty";
        EXPECT_EQ(77, value);
        file_close(&h);
        struct stat status;
        ASSERT_EQ(0, stat(name.c_str(), &status));
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(0600u, status.st_mode & 07777) << "mode " << mode;
        EXPECT_EQ(0, status.st_size);
    }
    umask(old_mask);
}

TEST(FileOpen, RewriteEmptiesUpdateWritesOverAppendWritesAtTheEnd) {
    ScopedWorkDir dir;
    struct {
        int mode;
        const char *after;  // the file after opening, writing "XY" and closing
    } cases[] = {
        {FILE_REWRITE, "XY"},
        {FILE_UPDATE, "XYcdef"},
        {FILE_APPEND, "abcdefXY"},
    };
    for (const auto &c : cases) {
        write_text_file("data.dat", "abcdef");
        FileHandle h;
        file_init(&h, "data.dat");
        ASSERT_EQ(FILE_OK, file_open(&h, c.mode, 0, 0)) << "mode " << c.mode;
        // Append mode starts at 0 as well: O_APPEND moves the position at each write, not at the
        // open.
        EXPECT_EQ(0, file_tell(h.fd));
        // A seek to the start must not stop append mode from writing at the end.
        lseek(h.fd, 0, SEEK_SET);
        // 'X' is 0x58 and 'Y' is 0x59, so the value is 0x5958; write_int16 puts the low byte first
        // and the file gets "XY".
        int16_t xy = (int16_t)('X' | ('Y' << 8));
        EXPECT_EQ(2, write_int16(h.fd, &xy));
        file_close(&h);
        EXPECT_EQ(c.after, file_text("data.dat")) << "mode " << c.mode;
    }
}

TEST(FileOpen, AppendStreamWritesAtTheEndAfterASeek) {
    ScopedWorkDir dir;
    write_text_file("log.txt", "first\n");
    FileHandle h;
    file_init(&h, "log.txt");
    ASSERT_EQ(FILE_OK, file_open(&h, FILE_APPEND, 0, 1));
    fseek(h.stream, 0, SEEK_SET);
    // The text may wait in the stream's buffer until file_close flushes it. O_APPEND then places
    // it at the end, whatever position the seek left.
    fputs("second\n", h.stream);
    file_close(&h);
    EXPECT_EQ("first\nsecond\n", file_text("log.txt"));
}

TEST(FileLocks, WriterExcludesReadersAfterThreeAttempts) {
    ScopedWorkDir dir;
    write_text_file("shared.dat", "content");
    Holder writer = hold_in_child("shared.dat", HOLD_FILE_OPEN, FILE_UPDATE);
    ASSERT_TRUE(writer.holding);
    for (int mode : ALL_MODES) {
        FileHandle h;
        file_init(&h, "shared.dat");
        EXPECT_EQ(FILE_BUSY, file_open(&h, mode, 1, 1)) << "mode " << mode;
        // The state starts at -3 and rises by one with each refusal, so the third refusal brings
        // it to 0 and ends the loop. The create flag adds no attempt, since the file exists.
        EXPECT_EQ(3, file_open_attempts());
        EXPECT_EQ(0, file_open_found_no_plain_file()) << "busy is worth waiting for";
        EXPECT_EQ(0, h.state);
        EXPECT_EQ(-1, h.fd);
        EXPECT_EQ(nullptr, h.stream);
    }
    release_holder(&writer);
    // FILE_REWRITE was among the refused modes, so the unchanged text shows that it does not
    // truncate before it has the locks.
    EXPECT_EQ("content", file_text("shared.dat"));
}

TEST(FileLocks, ReadersShareAndExcludeWriters) {
    ScopedWorkDir dir;
    write_text_file("shared.dat", "content");
    Holder reader = hold_in_child("shared.dat", HOLD_FILE_OPEN, FILE_READ);
    ASSERT_TRUE(reader.holding);

    FileHandle h;
    file_init(&h, "shared.dat");
    EXPECT_EQ(FILE_OK, file_open(&h, FILE_READ, 1, 0));
    // Closed before the writing modes are tried: a flock belongs to the open file, so this
    // handle's shared lock would refuse them too, and FILE_BUSY would no longer prove anything
    // about the child's lock.
    file_close(&h);
    for (int mode : {FILE_REWRITE, FILE_APPEND, FILE_UPDATE}) {
        file_init(&h, "shared.dat");
        EXPECT_EQ(FILE_BUSY, file_open(&h, mode, 1, 0)) << "mode " << mode;
    }
    release_holder(&reader);
    EXPECT_EQ("content", file_text("shared.dat"));
}

TEST(FileLocks, RewriteThatLosesTheRaceLeavesTheFileAlone) {
    ScopedWorkDir dir;
    // A rewrite needs exclusive locks, so a reader's shared lock must stop it just as a writer's
    // does.
    for (int held_mode : {FILE_READ, FILE_UPDATE}) {
        write_text_file("market.tmp", "keep me whole");
        Holder other = hold_in_child("market.tmp", HOLD_FILE_OPEN, held_mode);
        ASSERT_TRUE(other.holding);
        FileHandle h;
        file_init(&h, "market.tmp");
        EXPECT_EQ(FILE_BUSY, file_open(&h, FILE_REWRITE, 1, 1));
        // Checked while the other copy still holds the file, the moment at which an open with
        // O_TRUNC would already have emptied it.
        EXPECT_EQ("keep me whole", file_text("market.tmp")) << "held in mode " << held_mode;
        release_holder(&other);
    }
}

TEST(FileLocks, FileHeldByEitherLockAloneIsBusy) {
    ScopedWorkDir dir;
    write_text_file("shared.dat", "content");
    // In each case one of the two locks is free and the other refused. take_locks looks at both
    // results, so winning one must not count as getting the file. FILE_READ is refused as well,
    // which takes an exclusive holder.
    for (HoldHow how : {HOLD_FLOCK_ONLY, HOLD_FCNTL_ONLY}) {
        Holder other = hold_in_child("shared.dat", how);
        ASSERT_TRUE(other.holding);
        for (int mode : ALL_MODES) {
            FileHandle h;
            file_init(&h, "shared.dat");
            EXPECT_EQ(FILE_BUSY, file_open(&h, mode, 1, 0)) << "holder kind " << how << ", mode " << mode;
            file_close(&h);
        }
        release_holder(&other);
    }
}

// Copies racing for the same file: one taking the flock first and another the fcntl lock
// first must never both go ahead as writers.
TEST(FileLocks, RacingWritersNeverHoldTheFileTogether) {
    ScopedWorkDir dir;
    write_text_file("shared.dat", "content");
    const int copies = 6, rounds = 300;
    std::vector<pid_t> pids;
    // A forked child inherits unwritten stdio buffers and could write them a second time, so they
    // are emptied first.
    fflush(nullptr);
    for (int n = 0; n < copies; n++) {
        pid_t pid = fork();
        if (pid == 0) {
            int overlaps = 0;
            for (int i = 0; i < rounds; i++) {
                FileHandle h;
                file_init(&h, "shared.dat");
                // Losing is normal here, as file_open gives up after three tries without waiting.
                // The round is skipped and only winners are checked.
                if (file_open(&h, FILE_UPDATE, 1, 0) != FILE_OK)
                    continue;
                // O_CREAT with O_EXCL is atomic and fails when the name exists, so "inside" marks
                // the winner independently of the locks under test. A failure counts as meeting
                // another writer between its open and its unlink.
                int inside = open("inside", O_CREAT | O_EXCL | O_WRONLY, 0600);
                if (inside < 0) {
                    overlaps++;
                } else {
                    close(inside);
                    // Keeps the marker in place a little longer, so that a second writer is more
                    // likely to meet it. The volatile counter stops the compiler from removing the
                    // empty loop.
                    for (volatile int spin = 0; spin < 2000; spin = spin + 1) {
                    }
                    // Must come before file_close releases the locks. In the other order the next
                    // rightful owner could still find the marker and count a false overlap.
                    unlink("inside");
                }
                file_close(&h);
            }
            // _exit skips the exit handlers and stdio buffers inherited from the parent. The count
            // is reduced to 0 or 1 because an exit status keeps only 8 bits, where 256 overlaps
            // would read as 0.
            _exit(overlaps > 0 ? 1 : 0);
        }
        pids.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A copy ended by a signal has no exit status to trust, so it counts as failed too.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed++;
    }
    EXPECT_EQ(0, failed) << "copies that found another writer inside";
}

// The daily rewrite of market.plr renames its new file over the old one while it holds the
// locks, then lets go. A copy that opened the old file just before the rename gets its locks
// only after that: it must not write into the file no name points to any more, where the
// write would be lost although it succeeded.
TEST(FileLocks, FileReplacedBeforeItsLocksIsOpenedAgain) {
    ScopedWorkDir dir;
    for (int mode : ALL_MODES) {
        // Both files are made anew for each mode, because the rename uses up market.new and the
        // writes change market.plr.
        write_text_file("market.plr", "old");
        write_text_file("market.new", "new");
        // Static so that the lambda can count without capturing anything; it keeps its value
        // between modes and therefore has to be reset.
        static int calls;
        calls = 0;
        int rc;
        FileHandle h;
        file_init(&h, "market.plr");
        {
            ScopedOsDouble calls_seen;
            os_double.on_step = [](const char *) {
                // Only the first step renames. Attempt one then locks the old file, still_named
                // sees another inode and the attempt counts as busy; attempt two opens the new
                // file and finds nothing more to change.
                if (calls++ == 0 && rename("market.new", "market.plr") != 0)
                    ADD_FAILURE() << "rename";
            };
            rc = file_open(&h, mode, 1, 0);
        }
        ASSERT_EQ(FILE_OK, rc) << "mode " << mode;
        EXPECT_EQ(2, file_open_attempts()) << "mode " << mode;
        struct stat held, named;
        ASSERT_EQ(0, fstat(h.fd, &held));
        ASSERT_EQ(0, stat("market.plr", &named));
        EXPECT_EQ(named.st_ino, held.st_ino) << "mode " << mode;
        if (mode != FILE_READ) {
            ASSERT_EQ(1, write(h.fd, "N", 1));
        }
        file_close(&h);
        // Writing "N" to a file holding "new" gives "N" after the emptying rewrite, "newN" in
        // append mode, and "New" in update mode, where it replaces the first letter.
        const char *expected = mode == FILE_READ ? "new" : mode == FILE_REWRITE ? "N"
                             : mode == FILE_APPEND ? "newN" : "New";
        EXPECT_EQ(expected, file_text("market.plr")) << "mode " << mode;
    }
}

TEST(FileLocks, CloseReleasesTheLocks) {
    ScopedWorkDir dir;
    write_text_file("shared.dat", "content");
    FileHandle h;
    file_init(&h, "shared.dat");
    ASSERT_EQ(FILE_OK, file_open(&h, FILE_UPDATE, 1, 0));
    // Asked from a child, since this process's own fcntl lock would not refuse it. A reader is the
    // mildest request, so its refusal shows the lock is exclusive.
    Holder while_open = hold_in_child("shared.dat", HOLD_FILE_OPEN, FILE_READ);
    EXPECT_FALSE(while_open.holding);
    release_holder(&while_open);

    file_close(&h);
    EXPECT_EQ(0, h.state);
    EXPECT_EQ(-1, h.fd);
    EXPECT_EQ(nullptr, h.stream);
    Holder after_close = hold_in_child("shared.dat", HOLD_FILE_OPEN, FILE_UPDATE);
    EXPECT_TRUE(after_close.holding);
    release_holder(&after_close);
}

TEST(FileOpen, FullDescriptorTableIsTooManyNotBusy) {
    ScopedWorkDir dir;
    write_text_file("data.dat", "x");
    int result = run_in_child([] {
        // If dup returns 5, descriptors 0 to 4 are all taken. A limit of 5 then forbids 5 and
        // above, so the next open fails with EMFILE.
        int lowest = dup(0);        // the lowest free descriptor
        if (lowest < 0)
            return 100;
        close(lowest);
        struct rlimit limit = {(rlim_t)lowest, (rlim_t)lowest};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 101;
        FileHandle h;
        file_init(&h, "data.dat");
        int rc = file_open(&h, FILE_READ, 1, 0);
        // A full table is not retried, hence one attempt. Results 100 and 101 above tell a failed
        // setup from a failed check.
        return (rc == FILE_TOO_MANY && h.state == 0 && h.fd == -1 && file_open_attempts() == 1) ? 0 : 1;
    });
    EXPECT_EQ(0, result);
}

// A named pipe in a game file's place would hold open() for ever, waiting for the other
// end; a directory or a device is no game file either. Each is unreadable at once, in every
// mode, creation allowed or not, and stays what it was. A link to a plain file still opens.
TEST(FileOpen, AnythingButAPlainFileIsUnreadableWithoutWaiting) {
    ScopedWorkDir dir;
    ASSERT_EQ(0, mkfifo("pipe.dat", 0600));
    ASSERT_EQ(0, mkdir("folder.dat", 0700));
    ASSERT_EQ(0, symlink("/dev/null", "device.dat"));
    write_text_file("plain.dat", "x");
    ASSERT_EQ(0, symlink("plain.dat", "link.dat"));
    const struct { const char *path; int expected; } cases[] = {
        {"pipe.dat", FILE_BUSY},
        {"folder.dat", FILE_BUSY},
        {"device.dat", FILE_BUSY},
        {"link.dat", FILE_OK},
    };
    for (const auto &c : cases) {
        for (int mode : ALL_MODES) {
            for (int create : {0, 1}) {
                int result = run_in_child([&] {
                    alarm(5);   // a blocked open() ends the child by SIGALRM
                    FileHandle h;
                    file_init(&h, c.path);
                    int rc = file_open(&h, mode, 1, create);
                    int closed = (rc == FILE_OK) || (h.state == 0 && h.fd == -1 && h.stream == nullptr);
                    // A directory reaches this flag in two ways: read mode opens it and the fstat
                    // check rejects it, while the writing modes already fail in open() with
                    // EISDIR.
                    if (file_open_found_no_plain_file() != (rc != FILE_OK))
                        return 98;   // told apart from a file that is only busy
                    file_close(&h);
                    // Results run from -5 to 0, so adding 10 keeps them positive: FILE_BUSY
                    // becomes 5 and FILE_OK 10, both clear of 98 and 99.
                    return closed ? rc + 10 : 99;
                });
                EXPECT_EQ(c.expected + 10, result)
                    << c.path << " mode " << mode << " create " << create;
            }
        }
    }
    struct stat status;
    // lstat looks at the name itself, so a pipe replaced by a link would be noticed.
    ASSERT_EQ(0, lstat("pipe.dat", &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(0, lstat("folder.dat", &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST(FileClose, HandleNeverOpenedOrFailedIsLeftAlone) {
    ScopedWorkDir dir;
    FileHandle never;
    file_init(&never, "x.dat");
    // State 0 makes file_close return before it touches the stream or the descriptor, so closing
    // after any failed open is harmless.
    file_close(&never);
    EXPECT_EQ(0, never.state);
    EXPECT_EQ(-1, never.fd);

    FileHandle failed;
    file_init(&failed, "missing.dat");
    EXPECT_EQ(FILE_MISSING, file_open(&failed, FILE_READ, 0, 0));
    file_close(&failed);
    EXPECT_EQ(0, failed.state);
}

TEST(FileInit, CutsThePathTo79Characters) {
    std::string long_path(120, 'p');
    FileHandle h;
    file_init(&h, long_path.c_str());
    // Comparing with a string of exactly 79 characters also proves that the terminating NUL sits
    // in the last of the 80 bytes.
    EXPECT_EQ(std::string(79, 'p'), h.path);
    EXPECT_EQ(-1, h.fd);
    EXPECT_EQ(nullptr, h.stream);
    EXPECT_EQ(0, h.state);
}

TEST(FileTell, GivesThePositionOfTheNextRecord) {
    ScopedWorkDir dir;
    write_text_file("data.dat", "abcdefgh");
    FileHandle h;
    file_init(&h, "data.dat");
    ASSERT_EQ(FILE_OK, file_open(&h, FILE_READ, 1, 0));
    int32_t value;
    EXPECT_EQ(0, file_tell(h.fd));
    // The read bypasses the stream and its buffering, so the position moves by exactly the four
    // bytes asked for.
    EXPECT_EQ(4, read_int32(h.fd, &value));
    EXPECT_EQ(4, file_tell(h.fd));
    file_close(&h);
    EXPECT_EQ(-1, file_tell(-1));
}

TEST(IsDir, AnswersForDirectoriesOnly) {
    ScopedWorkDir dir;
    mkdir("sub", 0700);
    write_text_file("plain", "x");
    std::string dots_255 = ".";     // "./././..." naming the working directory
    // Each step adds two characters to the first one, so 127 steps give exactly 255, the longest
    // path that fits isdir's 256-byte buffer with its NUL.
    while (dots_255.size() < 255)
        dots_255 += "/.";
    // Names the same directory, but at 257 characters isdir answers 0 on length alone.
    std::string dots_257 = dots_255 + "/.";
    ASSERT_EQ(255u, dots_255.size());
    // "/" must survive the removal of a trailing slash, which is why isdir strips only from length
    // 2 up. "plain/" loses its slash and is then judged as the regular file it names.
    struct {
        std::string path;
        int expected;
    } cases[] = {
        {"sub", 1},       {"sub/", 1},    {"/", 1},     {".", 1},
        {"./", 1},        {"plain", 0},   {"plain/", 0},    {"gone", 0},  {"gone/", 0},
        {"", 0},          {dots_255, 1},  {dots_257, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, isdir(c.path.c_str())) << "\"" << c.path << "\"";
}

TEST(UpperCase, ChangesLettersOnlyInPlace) {
    struct {
        const char *in, *out;
    } cases[] = {
        {"john doe", "JOHN DOE"}, {"a1-b_2!?", "A1-B_2!?"}, {"", ""},
        {"MiXeD", "MIXED"},       {"caf\xE9", "CAF\xE9"},
    };
    for (const auto &c : cases) {
        char text[32];
        snprintf(text, sizeof text, "%s", c.in);
        // Compares pointers, not text: the returned address must be the caller's own buffer. The
        // contents are compared on the next line.
        EXPECT_EQ(text, upper_case(text));
        EXPECT_STREQ(c.out, text) << c.in;
    }
}

TEST(IntTransfers, AreLittleEndianWithTheirCounts) {
    ScopedWorkDir dir;
    int fd = open("ints.dat", O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    int16_t a = 0x1234, b = -2;
    int32_t c = 0x0A0B0C0D, d = -70000;
    EXPECT_EQ(2, write_int16(fd, &a));
    EXPECT_EQ(2, write_int16(fd, &b));
    EXPECT_EQ(4, write_int32(fd, &c));
    EXPECT_EQ(4, write_int32(fd, &d));
    // Low byte first: -2 is 0xFFFE and gives FE FF; -70000 is 0xFFFEEE90 and gives 90 EE FE FF.
    std::vector<unsigned char> expected = {0x34, 0x12, 0xFE, 0xFF, 0x0D, 0x0C,
                                           0x0B, 0x0A, 0x90, 0xEE, 0xFE, 0xFF};
    EXPECT_EQ(expected, file_bytes("ints.dat"));

    lseek(fd, 0, SEEK_SET);
    int16_t a2 = 0, b2 = 0;
    int32_t c2 = 0, d2 = 0;
    EXPECT_EQ(2, read_int16(fd, &a2));
    EXPECT_EQ(2, read_int16(fd, &b2));
    EXPECT_EQ(4, read_int32(fd, &c2));
    EXPECT_EQ(4, read_int32(fd, &d2));
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
    EXPECT_EQ(c, c2);
    EXPECT_EQ(d, d2);

    // Three bytes left: a short read gives its count and changes nothing.
    lseek(fd, 9, SEEK_SET);
    int32_t untouched = 99;
    EXPECT_EQ(3, read_int32(fd, &untouched));
    EXPECT_EQ(99, untouched);
    // The short read consumed the last three of the 12 bytes, so this one starts at end of file
    // and returns 0, not an error.
    EXPECT_EQ(0, read_int32(fd, &untouched));
    close(fd);

    EXPECT_EQ(-1, read_int16(-1, &a2));
    EXPECT_EQ(-1, write_int32(-1, &c));
}

}  // namespace
