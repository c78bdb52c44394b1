/*
 * Checks the record codec and the block reader and writer on real descriptors: temporary files,
 * pipes and a file under a size limit. The record images depend on a seed, so a record out of
 * order shows as well as a misplaced field. The codec is first held against read_player and
 * write_player; the reader and writer tests then rely on it to turn records back into bytes for
 * comparing.
 */
#include "common/player_block.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/fd_io.h"
#include "common/player_file.h"
#include "common/test_temp_dir.h"

namespace {

// A record image in which nearly every byte differs from its neighbours, so a field read from
// or written to the wrong offset shows.
std::vector<unsigned char> patterned_record(unsigned seed) {
    std::vector<unsigned char> bytes(PLAYER_FILE_SIZE);
    // The i >> 8 term keeps byte 256 from repeating byte 0: with seed 1 they are 14 and 13. Images
    // repeat every 256 seeds, so the 241 records of the reader test all differ.
    for (int i = 0; i < PLAYER_FILE_SIZE; i++)
        bytes[i] = (unsigned char)(i * 7 + seed * 13 + (i >> 8));
    return bytes;
}

struct TempFile {
    int fd = -1;
    // make_test_file is given the address of fd, so fd must be declared first: declared below, its
    // initialiser would put -1 over a descriptor stored there.
    std::string path = make_test_file("vtx-block-", &fd);
    ~TempFile() {
        if (fd >= 0)
            close(fd);
        unlink(path.c_str());
    }
    void rewind() { lseek(fd, 0, SEEK_SET); }
};

// The block codec must agree byte for byte with the record transfers every other part uses.
TEST(PlayerBlock, CodecAgreesWithTheRecordTransfers) {
    for (unsigned seed = 0; seed < 4; seed++) {
        std::vector<unsigned char> image = patterned_record(seed);
        TempFile file;
        ASSERT_GE(file.fd, 0);
        ASSERT_EQ(PLAYER_FILE_SIZE, write(file.fd, image.data(), image.size()));

        Player from_transfer, from_block;
        file.rewind();
        ASSERT_EQ(PLAYER_FILE_SIZE, read_player(file.fd, &from_transfer));
        // Each codec half is paired with the other side's transfer, since an offset wrong in both
        // player_decode and player_encode would pass a plain round trip.
        player_decode(image.data(), &from_block);
        EXPECT_EQ(from_block.net_worth, player_bytes_net_worth(image.data())) << "seed " << seed;
        EXPECT_EQ(0, memcmp(from_block.last_played, player_bytes_last_played(image.data()),
                            DATE_SIZE)) << "seed " << seed;

        unsigned char encoded[PLAYER_FILE_SIZE];
        player_encode(&from_transfer, encoded);   // read_player's fields, placed by the codec
        EXPECT_EQ(0, memcmp(encoded, image.data(), PLAYER_FILE_SIZE)) << "seed " << seed;

        file.rewind();
        // Emptied first, so the pread below finds nothing but what write_player wrote.
        ASSERT_EQ(0, ftruncate(file.fd, 0));
        ASSERT_EQ(PLAYER_FILE_SIZE, write_player(file.fd, &from_block));   // the codec's fields
        unsigned char written[PLAYER_FILE_SIZE];
        ASSERT_EQ(PLAYER_FILE_SIZE, pread(file.fd, written, sizeof written, 0));
        EXPECT_EQ(0, memcmp(written, image.data(), PLAYER_FILE_SIZE)) << "seed " << seed;
    }
}

TEST(PlayerBlock, ReaderCrossesBlocksAndStopsBeforeAPartialRecord) {
    TempFile file;
    ASSERT_GE(file.fd, 0);
    // 241 records are 133996 bytes, more than two transfers (131072), so records 117 and 235,
    // counted from 0, each lie across a transfer boundary.
    const int count = PLAYER_BLOCK_RECORDS * 2 + 5;
    for (int i = 0; i < count; i++) {
        std::vector<unsigned char> image = patterned_record(i);
        ASSERT_EQ(PLAYER_FILE_SIZE, write(file.fd, image.data(), image.size()));
    }
    ASSERT_EQ(100, write(file.fd, patterned_record(999).data(), 100));
    file.rewind();
    PlayerBlockReader *reader = new PlayerBlockReader;
    player_reader_init(reader, file.fd);
    Player p;
    int seen = 0;
    int rc;
    while ((rc = player_reader_next(reader, &p)) == 1) {
        unsigned char encoded[PLAYER_FILE_SIZE];
        player_encode(&p, encoded);
        std::vector<unsigned char> expected = patterned_record(seen);
        EXPECT_EQ(0, memcmp(encoded, expected.data(), PLAYER_FILE_SIZE)) << "record " << seen;
        seen++;
    }
    EXPECT_EQ(0, rc);
    EXPECT_EQ(count, seen);
    delete reader;
}

TEST(PlayerBlock, ReaderReportsAFailedRead) {
    PlayerBlockReader *reader = new PlayerBlockReader;
    // Reading from descriptor -1 fails at once with EBADF.
    player_reader_init(reader, -1);
    Player p;
    EXPECT_EQ(-1, player_reader_next(reader, &p));
    delete reader;
}

// A read that fails after some records came (here: a pipe whose writer is still there but
// sends nothing more) is a failure, not the end of the file; the same bytes followed by the
// writer's close are two records and the end.
TEST(PlayerBlock, AReadFailingMidwayIsAFailureNotTheEnd) {
    for (bool writer_closes : {false, true}) {
        SCOPED_TRACE(writer_closes ? "end of the pipe" : "read fails");
        int ends[2];
        // With O_NONBLOCK, reading an emptied pipe fails with EAGAIN while the write end is open,
        // where it would otherwise block; once that end is closed, it gives 0.
        ASSERT_EQ(0, pipe2(ends, O_NONBLOCK));
        for (int i = 0; i < 2; i++) {
            std::vector<unsigned char> record = patterned_record(i);
            ASSERT_EQ(PLAYER_FILE_SIZE, write(ends[1], record.data(), PLAYER_FILE_SIZE));
        }
        ASSERT_EQ(100, write(ends[1], patterned_record(2).data(), 100));
        if (writer_closes)
            close(ends[1]);
        PlayerBlockReader *reader = new PlayerBlockReader;
        player_reader_init(reader, ends[0]);
        Player p;
        if (writer_closes) {
            EXPECT_EQ(1, player_reader_next(reader, &p));
            EXPECT_EQ(1, player_reader_next(reader, &p));
            EXPECT_EQ(0, player_reader_next(reader, &p));
        } else {
            // The first call asks for a whole transfer, so the failure comes before either of the
            // two records that did arrive is handed out.
            EXPECT_EQ(-1, player_reader_next(reader, &p));
            close(ends[1]);
        }
        delete reader;
        close(ends[0]);
    }

    // The same rule one level down: 100 of 556 bytes arrive, and fd_read_full must report the
    // error, not the short count.
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_NONBLOCK));
    ASSERT_EQ(100, write(ends[1], patterned_record(0).data(), 100));
    unsigned char bytes[PLAYER_FILE_SIZE];
    EXPECT_EQ(-1, fd_read_full(ends[0], bytes, sizeof bytes));
    close(ends[1]);
    close(ends[0]);
}

TEST(PlayerBlock, WriterPutsEveryRecordInOrder) {
    TempFile file;
    ASSERT_GE(file.fd, 0);
    PlayerBlockWriter *writer = new PlayerBlockWriter;
    player_writer_init(writer, file.fd);
    // 121 records are 67276 bytes: the 118th put sends 65536, and the remaining 1740 reach the
    // file only through the flush.
    const int count = PLAYER_BLOCK_RECORDS + 3;
    for (int i = 0; i < count; i++) {
        Player p;
        player_decode(patterned_record(i).data(), &p);
        ASSERT_EQ(0, player_writer_put(writer, &p));
    }
    ASSERT_EQ(0, player_writer_flush(writer));
    delete writer;
    file.rewind();
    for (int i = 0; i < count; i++) {
        Player p;
        ASSERT_EQ(PLAYER_FILE_SIZE, read_player(file.fd, &p)) << i;
        unsigned char encoded[PLAYER_FILE_SIZE];
        player_encode(&p, encoded);
        EXPECT_EQ(0, memcmp(encoded, patterned_record(i).data(), PLAYER_FILE_SIZE)) << i;
    }
    // One more read gives 0, so nothing follows the last record.
    Player extra;
    EXPECT_EQ(0, read_player(file.fd, &extra));
}

// A full disk, played by a file-size limit in a child: the failure sticks and the flush says so.
TEST(PlayerBlock, WriterFailureIsReported) {
    TempFile file;
    ASSERT_GE(file.fd, 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ would kill the child; ignored, it lets the write fail with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 65618 bytes: the first transfer fits and the second finds room for 82 more.
        // That second one goes out at the 236th put, so first_failure is 235, well past the 118
        // asked for below.
        struct rlimit limit = {PLAYER_BLOCK_SIZE + 10, PLAYER_BLOCK_SIZE + 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        static PlayerBlockWriter writer;
        player_writer_init(&writer, file.fd);
        Player p;
        player_decode(patterned_record(1).data(), &p);
        int first_failure = -1;
        for (int i = 0; i < 3 * PLAYER_BLOCK_RECORDS; i++)
            if (player_writer_put(&writer, &p) != 0 && first_failure < 0)
                first_failure = i;
        bool ok = first_failure > PLAYER_BLOCK_RECORDS && player_writer_flush(&writer) == -1;
        // An expectation failing in the child would not reach the parent's test result, so the
        // outcome travels as the exit status.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
