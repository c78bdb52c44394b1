#include "common/player_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "common/file_access.h"
#include "common/player_file.h"
#include "common/sparse_players.h"
#include "common/test_support.h"

namespace {

// A record image in which nearly every byte differs from its neighbours and from the same
// byte of other records, so a record handed out from a wrong offset shows.
std::vector<unsigned char> patterned_record(unsigned seed) {
    std::vector<unsigned char> bytes(PLAYER_FILE_SIZE);
    for (int i = 0; i < PLAYER_FILE_SIZE; i++)
        bytes[i] = (unsigned char)(i * 11 + seed * 29 + (i >> 7) + 1);
    return bytes;
}

std::vector<unsigned char> file_image(int lead, int records, int partial) {
    std::vector<unsigned char> bytes(lead, 0x5a);
    for (int r = 0; r < records; r++) {
        std::vector<unsigned char> record = patterned_record(r);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    std::vector<unsigned char> tail = patterned_record(9999);
    bytes.insert(bytes.end(), tail.begin(), tail.begin() + partial);
    return bytes;
}

struct Seen {
    std::vector<int64_t> positions;
    std::vector<std::vector<unsigned char>> records;   // as encoded again
    int64_t end = -2;                                  // where a new record would go
};

void note(Seen *seen, int64_t position, const Player &p) {
    std::vector<unsigned char> image(PLAYER_FILE_SIZE);
    player_encode(&p, image.data());
    seen->positions.push_back(position);
    seen->records.push_back(image);
}

// The record-at-a-time way: file_tell, then read_player, until a read is not whole.
Seen by_read_player(int fd, int start) {
    Seen seen;
    lseek(fd, start, SEEK_SET);
    Player p;
    for (;;) {
        int64_t position = file_tell(fd);
        if (read_player(fd, &p) != PLAYER_FILE_SIZE) {
            seen.end = position;
            return seen;
        }
        note(&seen, position, p);
    }
}

Seen by_scan(int fd, int start, int *last_result) {
    static PlayerScan scan;
    Seen seen;
    lseek(fd, start, SEEK_SET);
    player_scan_begin(&scan, fd);
    Player p;
    int64_t position;
    while ((*last_result = player_scan_next(&scan, &p, &position)) == SCAN_RECORD)
        note(&seen, position, p);
    seen.end = player_scan_position(&scan);
    return seen;
}

// The same through runs of records: each record of a run at its place.
Seen by_runs(int fd, int start, int *last_result) {
    static PlayerScan scan;
    Seen seen;
    lseek(fd, start, SEEK_SET);
    player_scan_begin(&scan, fd);
    const unsigned char *bytes = nullptr;
    int count = 0;
    int64_t position;
    while ((*last_result = player_scan_next_run(&scan, &bytes, &count, &position)) == SCAN_RECORD) {
        EXPECT_GT(count, 0);
        for (int i = 0; i < count; i++) {
            Player p;
            player_decode(bytes + i * PLAYER_FILE_SIZE, &p);
            note(&seen, position + i * PLAYER_FILE_SIZE, p);
        }
    }
    seen.end = player_scan_position(&scan);
    return seen;
}

TEST(PlayerScan, HandsOutWhatReadPlayerAndFileTellGive) {
    const struct { int lead, records, partial, start; } cases[] = {
        {0, 0, 0, 0},                                      // empty file
        {0, 0, 100, 0},                                    // only a partial record
        {0, 1, 0, 0},
        {0, 3, PLAYER_FILE_SIZE - 1, 0},                   // one byte short of a fourth
        {0, PLAYER_BLOCK_RECORDS, 0, 0},                   // exactly one block
        {0, PLAYER_BLOCK_RECORDS + 1, 1, 0},               // one record into the second block
        {0, 2 * PLAYER_BLOCK_RECORDS + 5, 100, 0},         // partial record after two blocks
        {0, 10, 37, 3 * PLAYER_FILE_SIZE},                 // started part-way, on a record
        {7, 4, 200, 7},                                    // started at an odd offset
        {7, 4, 200, 0},                                    // records out of step with the file
    };
    for (const auto &c : cases) {
        ScopedWorkDir dir;
        put_file("market.plr", file_image(c.lead, c.records, c.partial));
        int fd = open("market.plr", O_RDONLY);
        ASSERT_GE(fd, 0);
        Seen expected = by_read_player(fd, c.start);
        int last = 99;
        Seen got = by_scan(fd, c.start, &last);
        int last_run = 99;
        Seen runs = by_runs(fd, c.start, &last_run);
        close(fd);
        std::string label = ::testing::PrintToString(c.lead) + "+" +
                            ::testing::PrintToString(c.records) + " records+" +
                            ::testing::PrintToString(c.partial) + " from " +
                            ::testing::PrintToString(c.start);
        EXPECT_EQ(SCAN_END, last) << label;
        EXPECT_EQ(expected.positions, got.positions) << label;
        EXPECT_TRUE(expected.records == got.records) << label;
        EXPECT_EQ(expected.end, got.end) << label;
        EXPECT_EQ(SCAN_END, last_run) << label;
        EXPECT_EQ(expected.positions, runs.positions) << label;
        EXPECT_TRUE(expected.records == runs.records) << label;
        EXPECT_EQ(expected.end, runs.end) << label;
    }
}

// Finding by name over several transfers: each find gives the next record of that name
// (without case and trailing blanks), decoded, at its place, and the scan goes on right
// after it; after the last, the end of the file.
TEST(PlayerScan, EachFindGivesTheNextRecordOfTheName) {
    ScopedWorkDir dir;
    const char *names[] = {"ANNE", "anne  ", "ANNETTE", "BOB", "Anne\t", "ANN", "BOB ANNE"};
    const int records = 3 * PLAYER_BLOCK_RECORDS + 11;
    std::vector<unsigned char> image;
    std::vector<int64_t> expected;
    for (int r = 0; r < records; r++) {
        std::vector<unsigned char> record = patterned_record((unsigned)r);
        const char *name = names[(r * 5) % 7];
        memset(record.data(), 0, NAME_SIZE);
        memcpy(record.data(), name, strlen(name));
        if ((r * 5) % 7 <= 1 || (r * 5) % 7 == 4)
            expected.push_back(r * PLAYER_FILE_SIZE);
        image.insert(image.end(), record.begin(), record.end());
    }
    image.resize(image.size() + 100, 0x41);   // a partial record ends the file
    put_file("market.plr", image);
    int fd = open("market.plr", O_RDONLY);
    ASSERT_GE(fd, 0);
    static PlayerScan scan;
    player_scan_begin(&scan, fd);
    NameKey key;
    name_key_make(&key, "Anne ");
    std::vector<int64_t> found;
    Player p;
    int64_t position = 0;
    while (player_scan_find(&scan, &key, &p, &position) == SCAN_RECORD) {
        found.push_back(position);
        EXPECT_EQ(0, memcmp(&image[position] + 32, p.last_played, DATE_SIZE)) << position;
    }
    close(fd);
    EXPECT_EQ(expected, found);
    EXPECT_EQ(records * PLAYER_FILE_SIZE, player_scan_position(&scan));
}

// The records themselves, not only the two ways' agreement: the file's bytes come back.
TEST(PlayerScan, RecordsComeBackByteForByte) {
    ScopedWorkDir dir;
    put_file("market.plr", file_image(0, PLAYER_BLOCK_RECORDS + 2, 300));
    int fd = open("market.plr", O_RDONLY);
    ASSERT_GE(fd, 0);
    int last = 0;
    Seen got = by_scan(fd, 0, &last);
    close(fd);
    ASSERT_EQ((size_t)PLAYER_BLOCK_RECORDS + 2, got.records.size());
    for (size_t r = 0; r < got.records.size(); r++) {
        EXPECT_EQ((int64_t)(r * PLAYER_FILE_SIZE), got.positions[r]) << r;
        EXPECT_TRUE(patterned_record((unsigned)r) == got.records[r]) << r;
    }
    EXPECT_EQ((PLAYER_BLOCK_RECORDS + 2) * PLAYER_FILE_SIZE, got.end);
}

TEST(PlayerScan, AFailedReadIsReportedAndTouchesNothing) {
    ScopedWorkDir dir;
    static PlayerScan scan;
    int fd = open(".", O_RDONLY | O_DIRECTORY);   // a descriptor whose reads fail
    ASSERT_GE(fd, 0);
    player_scan_begin(&scan, fd);
    Player p;
    memset(&p, 0x33, sizeof p);
    int64_t position = 12345;
    EXPECT_EQ(SCAN_FAILED, player_scan_next(&scan, &p, &position));
    close(fd);
    EXPECT_EQ(12345, position);
    EXPECT_EQ(0x33, (unsigned char)p.name[0]);

    player_scan_begin(&scan, -1);                 // no position to start from
    EXPECT_EQ(SCAN_FAILED, player_scan_next(&scan, &p, &position));
    EXPECT_EQ(-1, player_scan_position(&scan));
}

// A market.plr of more than 4 GiB, sparse: real records on both sides of the 2 GiB and 4 GiB
// marks, holes before them. Scans begun just before a mark (the holes before it left unread)
// hand out each record at its true position, and find the one past 4 GiB by its name.
TEST(PlayerScan, RecordsPastTwoAndFourGiBComeWithTheirPositions) {
    ScopedWorkDir dir;
    const int64_t at[] = {record_below(MARK_2_GIB), record_below(MARK_2_GIB) + PLAYER_FILE_SIZE,
                          record_below(MARK_4_GIB), record_below(MARK_4_GIB) + PLAYER_FILE_SIZE};
    const char *names[] = {"ANN", "BOB", "CY", "DEE"};
    for (int r = 0; r < 4; r++) {
        Player p;
        std::vector<unsigned char> image = patterned_record((unsigned)r);
        player_decode(image.data(), &p);
        memset(p.name, 0, NAME_SIZE);
        strcpy(p.name, names[r]);
        if (put_player_at("market.plr", at[r], p) != 0)
            GTEST_SKIP() << "no sparse file of 4 GiB here";
    }
    int fd = open("market.plr", O_RDONLY);
    ASSERT_GE(fd, 0);
    const int64_t end = at[3] + PLAYER_FILE_SIZE;
    for (int first : {0, 2}) {   // across 2 GiB, then across 4 GiB
        SCOPED_TRACE(first);
        const int64_t start = at[first] - PLAYER_FILE_SIZE;   // a hole, read as a record
        ASSERT_EQ(start, lseek(fd, start, SEEK_SET));
        static PlayerScan scan;
        player_scan_begin(&scan, fd);
        Player p;
        int64_t position = -1;
        ASSERT_EQ(SCAN_RECORD, player_scan_next(&scan, &p, &position));
        EXPECT_EQ(start, position);
        EXPECT_EQ('\0', p.name[0]);
        for (int r = first; r < first + 2; r++) {
            ASSERT_EQ(SCAN_RECORD, player_scan_next(&scan, &p, &position));
            EXPECT_EQ(at[r], position);
            EXPECT_STREQ(names[r], p.name);
        }
        EXPECT_EQ(at[first + 1] + PLAYER_FILE_SIZE, player_scan_position(&scan));

        ASSERT_EQ(start, lseek(fd, start, SEEK_SET));   // a run: the same records at once
        player_scan_begin(&scan, fd);
        const unsigned char *bytes = nullptr;
        int count = 0;
        ASSERT_EQ(SCAN_RECORD, player_scan_next_run(&scan, &bytes, &count, &position));
        EXPECT_EQ(start, position);
        ASSERT_GE(count, 3);
        EXPECT_STREQ(names[first + 1], (const char *)bytes + 2 * PLAYER_FILE_SIZE);
    }

    const int64_t from = at[2] - 3 * PLAYER_FILE_SIZE;   // a search to past 4 GiB
    ASSERT_EQ(from, lseek(fd, from, SEEK_SET));
    static PlayerScan scan;
    player_scan_begin(&scan, fd);
    NameKey key;
    name_key_make(&key, "dee");
    Player p;
    int64_t position = -1;
    ASSERT_EQ(SCAN_RECORD, player_scan_find(&scan, &key, &p, &position));
    EXPECT_EQ(at[3], position);
    EXPECT_EQ(SCAN_END, player_scan_find(&scan, &key, &p, &position));
    EXPECT_EQ(end, player_scan_position(&scan));
    close(fd);
}

}  // namespace
