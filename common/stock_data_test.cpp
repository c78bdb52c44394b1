/*
 * Tests loading and saving market.dat against real files, with child processes standing in for
 * other copies of the program. Images are built from a seed, turned into expected file bytes by
 * write_market, and compared with what read_stock_data and write_stock_data leave in the global
 * market or on disk. The cases run from missing, short and locked files through failed saves and
 * leftover temporary files to a reader racing a saver.
 */
#include "common/market_file.h"

#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "common/test_support.h"

namespace {

// A market with distinct values in every field, texts with old bytes after their NULs.
void fill_image(Market *m, int seed) {
    // The tests compare images with memcmp, padding included, so the padding must be zero. In
    // memory there are 2 padding bytes after the 14-byte header and 2 after each 662-byte company,
    // which makes 7984 bytes against 7958 on file.
    memset(m, 0, sizeof *m);
    ValueSource v;
    v.next = seed;
    v.text(m->last_update, DATE_SIZE);
    m->general_trend = v.i16();
    for (Company &c : m->companies) {
        v.text(c.symbol, SYMBOL_SIZE);
        v.text(c.name, NAME_SIZE);
        for (auto &line : c.history)
            v.text(line, HISTORY_WIDTH);
        c.company_type = v.i16();
        for (int k = 0; k < KIND_COUNT; k++) {
            c.crash_flag[k] = v.i16();
            c.total[k] = v.i32();
            c.available[k] = v.i32();
            c.initial_price[k] = v.i16();
            for (auto &p : c.price[k])
                p = v.i16();
            c.trend[k] = v.i16();
        }
        c.split_flag = v.i16();
        c.conversion_price = v.i16();
        c.split_price = v.i16();
        c.bond_value = v.i16();
    }
}

// The scratch file is removed again so that other_files does not count it as a leftover of a save.
std::vector<unsigned char> image_bytes(const Market &m) {
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(MARKET_FILE_SIZE, write_market(fd, &m));
    close(fd);
    std::vector<unsigned char> bytes = file_bytes("image.bin");
    unlink("image.bin");
    return bytes;
}

// Names in the working directory other than market.dat.
std::vector<std::string> other_files() {
    std::vector<std::string> names;
    DIR *dir = opendir(".");
    while (struct dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "market.dat")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// write_stock_data in a child process whose files may grow to `limit` bytes only, as on a
// full disk. Returns the save's result.
int save_with_file_size_limit(rlim_t limit) {
    return run_in_child([limit] {
        // Growing a file past the limit raises SIGXFSZ, which kills the process by default.
        // Ignored, it lets the write fail with an error that the save can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit r = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0)
            return 100;
        return -write_stock_data();
    }) * -1;
}

class StockData : public ::testing::Test {
protected:
    void SetUp() override {
        // The image is a global that outlives each test; clearing it also zeroes the padding,
        // which a load does not fill.
        memset(&market, 0, sizeof market);
    }
    ScopedWorkDir dir_;
    Market a_, b_;
};

TEST_F(StockData, MissingFileLeavesTheImageUntouched) {
    fill_image(&market, 1);
    fill_image(&a_, 1);
    EXPECT_EQ(STOCK_MISSING, read_stock_data());
    EXPECT_EQ(0, memcmp(&a_, &market, sizeof market));
}

TEST_F(StockData, ReadsWholeFileAndIgnoresExtraBytes) {
    fill_image(&a_, 1);
    std::vector<unsigned char> bytes = image_bytes(a_);
    bytes.push_back(0xAA);
    put_file("market.dat", bytes);
    EXPECT_EQ(STOCK_OK, read_stock_data());
    EXPECT_EQ(0, memcmp(&a_, &market, sizeof market));
}

TEST_F(StockData, ShortFileIsRefused) {
    fill_image(&a_, 1);
    std::vector<unsigned char> bytes = image_bytes(a_);
    // One byte too few, the header without any company, and an empty file.
    for (size_t size : {(size_t)7957, (size_t)14, (size_t)0}) {
        put_file("market.dat", std::vector<unsigned char>(bytes.begin(), bytes.begin() + size));
        EXPECT_EQ(STOCK_SHORT, read_stock_data()) << size << " bytes";
    }
}

TEST_F(StockData, FileHeldByAWriterIsBusyNotMissing) {
    fill_image(&a_, 1);
    put_file("market.dat", image_bytes(a_));
    Holder writer = hold_in_child("market.dat", HOLD_FILE_OPEN, FILE_UPDATE);
    ASSERT_TRUE(writer.holding);
    // A busy file must not look missing, or a caller could take it for a market that does not
    // exist yet.
    EXPECT_EQ(STOCK_SHORT, read_stock_data());
    release_holder(&writer);

    Holder reader = hold_in_child("market.dat", HOLD_FILE_OPEN, FILE_READ);
    ASSERT_TRUE(reader.holding);
    EXPECT_EQ(STOCK_OK, read_stock_data()) << "readers share the file";
    release_holder(&reader);
}

TEST_F(StockData, SaveCreatesTheFileAndReadsBackEveryByte) {
    fill_image(&a_, 1);
    memcpy(&market, &a_, sizeof market);
    EXPECT_EQ(STOCK_OK, write_stock_data());
    EXPECT_EQ(image_bytes(a_), file_bytes("market.dat"));
    struct stat status;
    ASSERT_EQ(0, stat("market.dat", &status));
    // A first save passes mode 0, so the file keeps the 0600 that mkstemp gave it.
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_TRUE(other_files().empty());

    // With market.dat now present, this save takes the other path: lock, then rename over the old
    // file.
    fill_image(&b_, 5000);
    memcpy(&market, &b_, sizeof market);
    EXPECT_EQ(STOCK_OK, write_stock_data());
    memset(&market, 0, sizeof market);
    EXPECT_EQ(STOCK_OK, read_stock_data());
    EXPECT_EQ(0, memcmp(&b_, &market, sizeof market));
    EXPECT_TRUE(other_files().empty());
}

TEST_F(StockData, SaveKeepsThePermissionsOfTheFile) {
    fill_image(&market, 1);
    put_file("market.dat", image_bytes(market));
    chmod("market.dat", 0640);
    EXPECT_EQ(STOCK_OK, write_stock_data());
    struct stat status;
    ASSERT_EQ(0, stat("market.dat", &status));
    // The replacement starts as a 0600 temporary file, so 0640 can only come from the mode copied
    // off the old one.
    EXPECT_EQ(0640u, status.st_mode & 07777);
}

TEST_F(StockData, SaveWhileAnotherCopyHoldsTheFileChangesNothing) {
    fill_image(&a_, 1);
    std::vector<unsigned char> old_bytes = image_bytes(a_);
    put_file("market.dat", old_bytes);
    fill_image(&market, 900);
    // A save needs the file exclusively, so even a reader keeps it out.
    for (int held_mode : {FILE_READ, FILE_UPDATE}) {
        Holder other = hold_in_child("market.dat", HOLD_FILE_OPEN, held_mode);
        ASSERT_TRUE(other.holding);
        EXPECT_EQ(STOCK_MISSING, write_stock_data()) << "held in mode " << held_mode;
        release_holder(&other);
        EXPECT_EQ(old_bytes, file_bytes("market.dat"));
        EXPECT_TRUE(other_files().empty());
    }
}

TEST_F(StockData, FailedSaveLeavesTheOldFileWhole) {
    fill_image(&a_, 1);
    std::vector<unsigned char> old_bytes = image_bytes(a_);
    put_file("market.dat", old_bytes);
    fill_image(&market, 900);
    // The limit of 4000 bytes falls inside the 7958-byte image, so the temporary file is cut short
    // and never renamed.
    EXPECT_EQ(STOCK_SHORT, save_with_file_size_limit(4000));
    EXPECT_EQ(old_bytes, file_bytes("market.dat"));
    EXPECT_TRUE(other_files().empty()) << "the temporary file is removed";
    EXPECT_EQ(STOCK_OK, read_stock_data());
    // The parent's image still held seed 900, so a match with seed 1 proves that the load replaced
    // it.
    EXPECT_EQ(0, memcmp(&a_, &market, sizeof market));
}

TEST_F(StockData, FailedFirstSaveLeavesNoFile) {
    fill_image(&market, 1);
    EXPECT_EQ(STOCK_SHORT, save_with_file_size_limit(100));
    EXPECT_FALSE(file_exists("market.dat"));
    EXPECT_TRUE(other_files().empty());
    EXPECT_EQ(STOCK_MISSING, read_stock_data());
}

TEST_F(StockData, SaveRemovesTemporaryFilesOfKilledSaves) {
    fill_image(&market, 1);
    // Stale files are removed only by a save that has locked an existing market.dat; a first save
    // does not look for them.
    put_file("market.dat", image_bytes(market));
    put_file("market.dat.Ab12Cd", {1, 2, 3});      // left by a save that was killed
    put_file("market.dat.Live99", {4, 5, 6});      // a save still writing it holds its lock
    // A temporary name has 17 characters. This one has 14 and the next 16, so both are passed
    // over.
    put_file("market.dat.bak", {7});               // not a temporary name
    put_file("market.datAb12Cd", {8});
    Holder live = hold_in_child("market.dat.Live99", HOLD_FLOCK_ONLY);
    ASSERT_TRUE(live.holding);
    EXPECT_EQ(STOCK_OK, write_stock_data());
    release_holder(&live);
    EXPECT_FALSE(file_exists("market.dat.Ab12Cd"));
    EXPECT_TRUE(file_exists("market.dat.Live99"));
    EXPECT_TRUE(file_exists("market.dat.bak"));
    EXPECT_TRUE(file_exists("market.datAb12Cd"));
}

// Another process saves two images in turn while this one reads: whoever opens market.dat
// finds one image or the other whole, never a short or mixed file; a locked read is busy.
TEST_F(StockData, ReadersDuringSavesNeverSeeAShortFile) {
    fill_image(&a_, 1);
    fill_image(&b_, 5000);
    std::vector<unsigned char> a_bytes = image_bytes(a_);
    std::vector<unsigned char> b_bytes = image_bytes(b_);
    put_file("market.dat", a_bytes);

    const int saves = 40;
    fflush(nullptr);
    pid_t saver = fork();
    if (saver == 0) {
        int failures = 0;
        for (int i = 0; i < saves; i++) {
            // The file starts as a_, the first save writes b_, and the last, i = 39, writes a_.
            // The final check relies on the number of saves being even.
            memcpy(&market, (i % 2) ? &a_ : &b_, sizeof market);
            while (write_stock_data() != STOCK_OK)     // busy while the reader holds it
                if (++failures > 1000000)
                    _exit(1);
        }
        // _exit skips the exit handlers and destructors inherited from the parent, which would
        // otherwise run twice.
        _exit(0);
    }
    int raw_reads = 0, whole_loads = 0, busy_loads = 0, bad = 0;
    for (;;) {
        int status;
        // Asked before reading, so the last pass still checks the file once after the saver has
        // ended.
        bool finished = waitpid(saver, &status, WNOHANG) == saver;
        std::vector<unsigned char> seen = file_bytes("market.dat");
        raw_reads++;
        if (seen != a_bytes && seen != b_bytes)
            bad++;
        // Without this, a load that changed nothing could pass by matching the image of the
        // previous round.
        memset(&market, 0, sizeof market);
        int rc = read_stock_data();
        if (rc == STOCK_OK) {
            whole_loads++;
            if (memcmp(&market, &a_, sizeof market) != 0 && memcmp(&market, &b_, sizeof market) != 0)
                bad++;
        } else if (rc == STOCK_SHORT) {
            busy_loads++;
        } else {
            // STOCK_MISSING lands here: a rename replaces the name in one step, so market.dat must
            // never be absent.
            bad++;
        }
        if (finished) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
    }
    EXPECT_EQ(0, bad) << raw_reads << " raw reads, " << whole_loads << " loads, " << busy_loads << " busy";
    EXPECT_EQ(a_bytes, file_bytes("market.dat")) << "the last save wins";
    EXPECT_TRUE(other_files().empty());
}

}  // namespace
