// Applying market.tim at start-up: classes, periods, refusals and the lowering of time left.
#include "market/session/time_controls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/dates.h"
#include "common/le_bytes.h"
#include "common/records.h"
#include "common/test_temp_dir.h"
#include "door/door_test_io.h"
#include "door/opendoor.h"
#include "market/screens/session_state.h"

namespace {

// The fixture puts this date in both today and last_played, so a test starts on the "same day"
// path of daily_controls unless it changes one of them.
const char TODAY[] = "Mar 05 2024";
const char YESTERDAY[] = "Mar 04 2024";

// A neutral record that tests alter in one or two places: levels 10 to 80, no daily limits, and 30
// minutes for every class in every period. The zeroed period starts end the list at once, so
// period 0 applies at any hour.
TimeControls plain_controls() {
    TimeControls tc;
    memset(&tc, 0, sizeof tc);
    tc.sysop_start = 28800;
    tc.sysop_end = 72000;
    for (int c = 0; c < CLASS_COUNT; c++) {
        tc.level[c] = (int16_t)(10 * (c + 1));   // 10, 20, ... 80
        tc.day_time[c] = 0;
        tc.day_calls[c] = 0;
        tc.wait[c] = 0;
    }
    for (int p = 0; p < PERIOD_COUNT; p++)
        for (int c = 0; c < CLASS_COUNT; c++)
            tc.periods[p].limit[c] = 30;
    return tc;
}

// The file as timectl writes it, built here byte by byte.
std::string tim_bytes(const TimeControls &tc) {
    // The layout is two 4-byte times, four arrays of eight 2-byte values at offsets 8, 24, 40 and
    // 56, then eight periods of 20 bytes from offset 72, 232 bytes in all. Writing it by hand
    // keeps the test independent of the struct's padding and of the machine's byte order.
    unsigned char b[TIME_CONTROLS_FILE_SIZE];
    put_le32(b, tc.sysop_start);
    put_le32(b + 4, tc.sysop_end);
    for (int c = 0; c < CLASS_COUNT; c++) {
        put_le16(b + 8 + 2 * c, tc.level[c]);
        put_le16(b + 24 + 2 * c, tc.day_time[c]);
        put_le16(b + 40 + 2 * c, tc.day_calls[c]);
        put_le16(b + 56 + 2 * c, tc.wait[c]);
    }
    for (int p = 0; p < PERIOD_COUNT; p++) {
        // A period is its 4-byte start followed by eight 2-byte limits; period 7 therefore begins
        // at 212.
        unsigned char *q = b + 72 + 20 * p;
        put_le32(q, tc.periods[p].start);
        for (int c = 0; c < CLASS_COUNT; c++)
            put_le16(q + 4 + 2 * c, tc.periods[p].limit[c]);
    }
    return std::string((const char *)b, sizeof b);
}

// Returns void because the fatal assertions need it. A failed one leaves only this function, and
// the calling test carries on. Empty content is allowed and produces an empty file.
void write_file(const char *name, const std::string &bytes) {
    FILE *f = fopen(name, "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
    fclose(f);
}

// Gives each test a directory of its own as the current one, since market.tim and market.err are
// opened by relative name. The globals that time_controls and daily_controls read are set anew for
// each test, because they outlive it.
class TimeControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = make_test_dir("time_controls_test_");
        ASSERT_FALSE(tmpl.empty());
        dir_ = tmpl;
        ASSERT_NE(nullptr, getcwd(old_cwd_, sizeof old_cwd_));
        ASSERT_EQ(0, chdir(dir_.c_str()));
        door_test_begin("\r\r\r\r");
        // 35 lies between levels 30 and 40, which makes the caller class 2 under plain_controls.
        od_control.access_level = 35;
        // Above the usual limit of 30, so that a lowering can be seen.
        od_control.time_left = 60;
        session_start = 12 * 3600;
        snprintf(today, sizeof today, "%s", TODAY);
        memset(&player, 0, sizeof player);
        snprintf(player.name, sizeof player.name, "%s", "TEST CALLER");
        snprintf(player.last_played, sizeof player.last_played, "%s", TODAY);
        caller_class = -1;
    }
    void TearDown() override {
        door_test_end();
        // The old directory is restored before the temporary one is removed, so the next test does
        // not start in a deleted directory.
        ASSERT_EQ(0, chdir(old_cwd_));
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
    // Writes market.tim and runs time_controls on it.
    int apply(const TimeControls &tc) {
        write_file("market.tim", tim_bytes(tc));
        return time_controls("market.tim");
    }
    std::string dir_;
    char old_cwd_[4096];
};

}  // namespace

// The class is the last one reached while the levels are not above the caller's. With 35 the scan
// passes 10, 20 and 30 and stops at 40, giving class 2; 79 stops at 80, giving class 6. An access
// level of 5 fails at the first level and is refused.
TEST_F(TimeControlsTest, CallerJoinsTheHighestClassNotAboveTheAccessLevel) {
    const struct {
        unsigned access;
        int16_t  level0;   // replaces level[0]
        int      result;
        int      cls;
    } rows[] = {
        {35, 10, 1, 2},
        {10, 10, 1, 0},
        {79, 10, 1, 6},
        {80, 10, 1, 7},
        {65535, 10, 1, 7},   // the board's level is unsigned: never a small negative number
        {40000, 10, 1, 7},
        {5, 10, -2, -1},
        {0, 10, -2, -1},
        {0, -1, 1, 0},       // a level of 65535 in the source is stored as -1 and admits all
    };
    for (const auto &r : rows) {
        TimeControls tc = plain_controls();
        tc.level[0] = r.level0;
        od_control.access_level = (uint16_t)r.access;
        // The output is emptied for each row, or a refusal shown for an earlier row would be found
        // again.
        door_test_clear_output();
        EXPECT_EQ(r.result, apply(tc)) << "access " << r.access;
        EXPECT_EQ(r.cls, caller_class) << "access " << r.access;
        std::string shown = door_test_output();
        bool refused_text =
            shown.find("        You do not have the access level to play this game.\r\n") !=
            std::string::npos;
        // Compares in both directions: the refusal must appear with result -2 and must be absent
        // otherwise.
        EXPECT_EQ(r.result == -2, refused_text) << "access " << r.access << ": " << shown;
    }
}

TEST_F(TimeControlsTest, ClassScanStopsAtTheFirstHigherLevel) {
    TimeControls tc = plain_controls();
    // Out of order: class 3 is above the caller, classes 4 to 7 would admit again.
    const int16_t levels[8] = {10, 20, 30, 90, 1, 1, 1, 1};
    memcpy(tc.level, levels, sizeof levels);
    // Different limits for classes 2 and 7 show in the time left which class was really used: 12
    // if the scan stopped at level 90, 17 if it had gone on to the end.
    tc.periods[0].limit[2] = 12;
    tc.periods[0].limit[7] = 17;
    EXPECT_EQ(1, apply(tc));
    EXPECT_EQ(2, caller_class);
    EXPECT_EQ(12, od_control.time_left);
}

// Period p allows 11 * (p + 1) minutes, so the time left names the period chosen. A period begins
// exactly at its start: 64799 still gives 22 and 64800 gives 33. Periods 4 to 7 start at 50000,
// yet they are never reached behind the 0 of period 3.
TEST_F(TimeControlsTest, PeriodOfTheSessionStartSetsTheLimit) {
    TimeControls tc = plain_controls();
    const int32_t starts[8] = {80000, 28800, 64800, 0, 50000, 50000, 50000, 50000};
    for (int p = 0; p < PERIOD_COUNT; p++) {
        tc.periods[p].start = starts[p];
        for (int c = 0; c < CLASS_COUNT; c++)
            tc.periods[p].limit[c] = (int16_t)(11 * (p + 1));
    }
    const struct { int start; int limit; } rows[] = {
        {0, 11},
        {7 * 3600 + 59 * 60, 11},   // period 0 from midnight, whatever its own start says
        {28800, 22},
        {12 * 3600, 22},
        {64799, 22},
        {64800, 33},
        {23 * 3600, 33},            // the start of 0 in period 3 ends the list
    };
    for (const auto &r : rows) {
        session_start = r.start;
        // The previous row lowered this value, and it would stay low, because time_controls does
        // not raise it.
        od_control.time_left = 60;
        EXPECT_EQ(1, apply(tc)) << "start " << r.start;
        EXPECT_EQ(r.limit, od_control.time_left) << "start " << r.start;
    }
}

// With a limit of 20, the values 60 and 21 come down to 20, while 20, 15 and 1 are kept as they
// are.
TEST_F(TimeControlsTest, TimeLeftIsOnlyEverLowered) {
    TimeControls tc = plain_controls();
    for (int c = 0; c < CLASS_COUNT; c++)
        tc.periods[0].limit[c] = 20;
    const struct { int left, after; } rows[] = {{60, 20}, {21, 20}, {20, 20}, {15, 15}, {1, 1}};
    for (const auto &r : rows) {
        od_control.time_left = (int16_t)r.left;
        EXPECT_EQ(1, apply(tc));
        EXPECT_EQ(r.after, od_control.time_left) << "left " << r.left;
    }
}

// Period 1 starts at 9:00 and the session at 10:00, so the zero limit of class 2 applies. The
// class has been stored by then, which is why caller_class is 2 despite the refusal, but time left
// has not been touched.
TEST_F(TimeControlsTest, ClassWithoutTimeInThisPeriodIsRefused) {
    TimeControls tc = plain_controls();
    tc.periods[1].start = 9 * 3600;
    tc.periods[1].limit[2] = 0;
    session_start = 10 * 3600;
    EXPECT_EQ(-3, apply(tc));
    EXPECT_EQ(2, caller_class);
    EXPECT_EQ(60, od_control.time_left);
    EXPECT_EQ("        You do not have the access level to play during this time period.\r\n"
              "        Try again later.\r\n",
              door_test_output());
    // Another class in the same period plays.
    od_control.access_level = 45;
    EXPECT_EQ(1, apply(tc));
}

// The counters are far above any usual limit, and last_played is today. They must be neither
// checked nor cleared, since daily_controls returns at once while caller_class is -1.
TEST_F(TimeControlsTest, MissingFileMeansNoControls) {
    player.calls_today = 99;
    player.time_used = 999999;
    EXPECT_EQ(0, time_controls("market.tim"));
    EXPECT_EQ(-1, caller_class);
    EXPECT_EQ(60, od_control.time_left);
    EXPECT_EQ(0, daily_controls());
    EXPECT_EQ(99, player.calls_today);
    EXPECT_EQ("", door_test_output());
    struct stat st;
    EXPECT_NE(0, stat("market.tim", &st));   // never created
}

// Anything shorter than the full record counts as damaged, even by a single byte, and no part of
// it is applied.
TEST_F(TimeControlsTest, DamagedFileIsReportedAndLogged) {
    std::string whole = tim_bytes(plain_controls());
    const struct { const char *name; std::string bytes; } rows[] = {
        {"empty, as a failed compile leaves it", ""},
        {"cut inside the last period", whole.substr(0, TIME_CONTROLS_FILE_SIZE - 1)},
        {"header only", whole.substr(0, 72)},
    };
    for (const auto &r : rows) {
        // The old log is removed for each row, so the message found below was written by this one.
        remove("market.err");
        write_file("market.tim", r.bytes);
        door_test_clear_output();
        EXPECT_EQ(-1, time_controls("market.tim")) << r.name;
        EXPECT_EQ(-1, caller_class) << r.name;
        EXPECT_NE(std::string::npos,
                  door_test_output().find("Error [42] - Error in time control file (market.tim)."))
            << r.name;
        FILE *log = fopen("market.err", "r");
        ASSERT_NE(nullptr, log) << r.name;
        char buf[512] = {0};
        // One byte is left unread in the zeroed buffer, so the text stays terminated.
        size_t n = fread(buf, 1, sizeof buf - 1, log);
        fclose(log);
        EXPECT_NE(nullptr, strstr(std::string(buf, n).c_str(),
                                  "Error [42] - Error in time control file (market.tim)."))
            << r.name;
    }
    // Bytes past the record are ignored.
    write_file("market.tim", whole + "trailing");
    EXPECT_EQ(1, time_controls("market.tim"));
}

// A directory stands in for the unreadable file: it exists, so it is not "missing", but no record
// can be read from it.
TEST_F(TimeControlsTest, UnreadableFileIsDamagedNotMissing) {
    // Opening succeeds but reading fails: the controls must not silently lapse.
    ASSERT_EQ(0, mkdir("market.tim", 0700));
    EXPECT_EQ(-1, time_controls("market.tim"));
    EXPECT_EQ(-1, caller_class);
}

// The lock is held by a child process because fcntl locks never conflict within one process. One
// pipe reports that the lock is held, the other tells the child when to let go.
TEST_F(TimeControlsTest, FileLockedByAnotherProcessIsDamagedNotMissing) {
    write_file("market.tim", tim_bytes(plain_controls()));
    int ready[2], release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);   // else the child's own copy keeps the release pipe open
        // Opened for writing as well, which an exclusive fcntl lock requires.
        int fd = open("market.tim", O_RDWR);
        struct flock lk = {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        // Takes both kinds of lock, so the file is busy whichever kind the reader asks for. The
        // zero start and length in lk cover the whole file.
        int ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && fcntl(fd, F_SETLK, &lk) == 0;
        char c = ok ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1)
            _exit(1);
        // Blocks until the parent closes its end of the pipe; the end of file, not a byte, is the
        // signal.
        if (read(release[0], &c, 1) < 0)
            _exit(1);
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of hanging.
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_EQ(-1, time_controls("market.tim"));
    EXPECT_EQ(-1, caller_class);
    close(release[1]);
    close(ready[0]);
    int status = 0;
    // The child's exit drops both locks, so waiting for it guarantees that the file is free for
    // the second attempt.
    waitpid(pid, &status, 0);
    // Once the other process lets go, the same file applies.
    EXPECT_EQ(1, time_controls("market.tim"));
}

namespace {

// Controls whose class 2 (access 35) has every daily limit set; the period limit is high so
// only the daily allowance can lower time left.
TimeControls daily(int wait, int calls, int minutes) {
    TimeControls tc = plain_controls();
    for (int c = 0; c < CLASS_COUNT; c++) {
        tc.wait[c] = (int16_t)wait;
        tc.day_calls[c] = (int16_t)calls;
        tc.day_time[c] = (int16_t)minutes;
        tc.periods[0].limit[c] = 500;
    }
    return tc;
}

}  // namespace

// The counters are set so that each of the three limits would refuse on the same day: no time
// waited, 3 of 3 calls, and 3600 seconds of 60 minutes. An old date and an unreadable month must
// count as another day just as yesterday does.
TEST_F(TimeControlsTest, NewDayStartsTheCountersAgain) {
    for (const char *last : {YESTERDAY, "Jan 01 1900", "Xyz 05 2024"}) {
        snprintf(player.last_played, sizeof player.last_played, "%s", last);
        player.calls_today = 3;
        player.time_used = 3600;
        player.reserved = time_of_day();
        ASSERT_EQ(1, apply(daily(30, 3, 60)));
        door_test_clear_output();
        EXPECT_EQ(0, daily_controls()) << last;
        EXPECT_EQ(0, player.calls_today) << last;
        EXPECT_EQ(0, player.time_used) << last;
        EXPECT_EQ("", door_test_output()) << last;
    }
}

// Each refusal row also breaks the limits checked after it where that matters, so the result shows
// which check came first. The last row sits on every boundary: the 30 minutes have just passed, 2
// of 3 calls are used, and 3599 of 3600 seconds.
TEST_F(TimeControlsTest, SameDayLimitsRefuseInOrder) {
    const int now = time_of_day();
    const struct {
        const char *name;
        int wait, calls, minutes;
        int32_t reserved;   // relative to now
        int16_t calls_today;
        int32_t time_used;
        int result;
        const char *shown;
    } rows[] = {
        {"waited too little", 30, 3, 60, -60, 0, 0, -1,
         "        You have not waited sufficient time between games.\r\n"
         "        Try again later.\r\n"},
        {"wait comes before calls and time", 30, 3, 60, -60, 3, 3600, -1,
         "        You have not waited sufficient time between games.\r\n"
         "        Try again later.\r\n"},
        {"calls come before time", 30, 3, 60, -31 * 60, 3, 3600, -2,
         "        You have exceeded your daily game limit.\r\n"
         "        Try again tomorrow.\r\n"},
        {"day's time used up", 30, 3, 60, -31 * 60, 2, 3600, -3,
         "        You have exceeded your daily time limit.\r\n"
         "        Try again tomorrow.\r\n"},
        {"no wait set", 0, 3, 60, 0, 2, 0, 0, ""},
        {"no call limit", 0, 0, 60, 0, 300, 0, 0, ""},
        {"no time limit", 0, 3, 0, 0, 2, 999999, 0, ""},
        {"one call left", 30, 3, 60, -30 * 60, 2, 3599, 0, ""},
    };
    for (const auto &r : rows) {
        ASSERT_EQ(1, apply(daily(r.wait, r.calls, r.minutes))) << r.name;
        // A session noted 60 seconds ago with a 30-minute wait is ready 1740 seconds from now and
        // is refused; one noted 31 minutes ago was ready a minute ago. Shortly after midnight this
        // value can be negative, which the sum in daily_controls handles.
        player.reserved = now + r.reserved;
        player.calls_today = r.calls_today;
        player.time_used = r.time_used;
        door_test_clear_output();
        EXPECT_EQ(r.result, daily_controls()) << r.name;
        EXPECT_EQ(r.shown, door_test_output()) << r.name;
        EXPECT_EQ(r.calls_today, player.calls_today) << r.name;   // same day: kept
    }
}

// Used seconds are divided down to whole minutes, so 25:59 counts as 25 and leaves 35 of the 60.
// The remainder only caps: a caller with 30 minutes left keeps 30.
TEST_F(TimeControlsTest, RestOfTheDaysAllowanceCapsTheSession) {
    const struct { int32_t used; int left, after; } rows[] = {
        {25 * 60, 60, 35},
        {25 * 60, 30, 30},
        {25 * 60 + 59, 60, 35},   // whole minutes used
        {59, 90, 60},
        {0, 45, 45},
    };
    for (const auto &r : rows) {
        // Set before each run because the previous row may have lowered it. The period limit of
        // 500 leaves it alone, so a change can come only from daily_controls.
        od_control.time_left = (int16_t)r.left;
        ASSERT_EQ(1, apply(daily(0, 0, 60)));
        player.time_used = r.used;
        EXPECT_EQ(0, daily_controls()) << "used " << r.used;
        EXPECT_EQ(r.after, od_control.time_left) << "used " << r.used;
    }
}

// A damaged file leaves caller_class at -1, just like a missing one. last_played is today, so the
// kept count of 50 shows that the early return was taken.
TEST_F(TimeControlsTest, NoControlsMeansNoDailyChecks) {
    write_file("market.tim", "");
    ASSERT_EQ(-1, time_controls("market.tim"));
    player.calls_today = 50;
    EXPECT_EQ(0, daily_controls());
    EXPECT_EQ(50, player.calls_today);
}
