/*
 * Checks the byte layout of stored players and holdings, and what a read leaves behind when the
 * file ends early. Records are filled from a ValueSource, written to image.bin by the real
 * writers, and their bytes compared with the fields at literal offsets. The layout is also listed
 * as spans of offset and width, from which the short-file tests work out which fields a cut read
 * replaced. The image helpers overwrite the same image.bin, so its bytes are taken into memory
 * before the next image is made.
 */
#include "common/player_file.h"

#include <gtest/gtest.h>

#include "common/le_bytes.h"
#include "common/test_support.h"

namespace {

// Sets the fields alone and leaves any padding as it was, so a caller that compares whole structs
// must clear the holding first.
void fill_holding(Holding *h, ValueSource *v) {
    for (auto &c : h->crash_count)
        c = v->i16();
    h->split_count = v->i16();
    for (auto &p : h->last_price)
        p = v->i16();
    for (auto &n : h->held)
        n = v->i32();
    h->short_shares = v->i32();
    h->short_price = v->i16();
}

void fill_player(Player *p, ValueSource *v) {
    // Gives any padding known bytes, which the whole-struct memcmp in the tests needs; this covers
    // the holdings filled below as well.
    memset(p, 0, sizeof *p);
    v->text(p->name, NAME_SIZE);
    v->text(p->last_played, DATE_SIZE);
    p->reserved = v->i32();
    p->time_used = v->i32();
    p->calls_today = v->i16();
    v->text(p->last_traded, DATE_SIZE);
    p->graphics_mode = v->i16();
    p->net_worth = v->i32();
    p->cash = v->i32();
    for (auto &h : p->holdings)
        fill_holding(&h, v);
}

void expect_holding_image(const unsigned char *b, const Holding &h, int index) {
    SCOPED_TRACE("holding " + std::to_string(index));
    for (int k = 0; k < 4; k++) {
        // The offsets are written out and not taken from the struct, which may be padded where the
        // file is not: held[2] is at 18 + 4 * 2 = 26.
        EXPECT_EQ(h.crash_count[k], get_le16(b + 0 + 2 * k)) << k;
        EXPECT_EQ(h.last_price[k], get_le16(b + 10 + 2 * k)) << k;
        EXPECT_EQ(h.held[k], get_le32(b + 18 + 4 * k)) << k;
    }
    EXPECT_EQ(h.split_count, get_le16(b + 8));
    EXPECT_EQ(h.short_shares, get_le32(b + 34));
    EXPECT_EQ(h.short_price, get_le16(b + 38));
}

// Appends one holding's spans, nine of 2 bytes, five of 4 and one of 2, which makes 18 + 20 + 2 =
// 40 bytes from base.
void add_holding_spans(std::vector<FieldSpan> *spans, int base) {
    for (int k = 0; k < 9; k++)             // crash counts, split count, last prices
        spans->push_back({base + 2 * k, 2});
    for (int k = 0; k < 5; k++)             // held, short shares
        spans->push_back({base + 18 + 4 * k, 4});
    spans->push_back({base + 38, 2});
}

std::vector<FieldSpan> player_spans() {
    std::vector<FieldSpan> spans = {{0, 32},  {32, 12}, {44, 4}, {48, 4}, {52, 2},
                                    {54, 12}, {66, 2},  {68, 4}, {72, 4}};
    // The fields before the holdings end at 72 + 4 = 76, and twelve holdings of 40 bytes bring the
    // total to 556.
    for (int i = 0; i < COMPANY_COUNT; i++)
        add_holding_spans(&spans, 76 + 40 * i);
    return spans;
}

std::vector<unsigned char> player_image(const Player &p) {
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(PLAYER_FILE_SIZE, write_player(fd, &p));
    close(fd);
    return file_bytes("image.bin");
}

std::vector<unsigned char> holding_image(const Holding &h) {
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(HOLDING_FILE_SIZE, write_holding(fd, &h));
    close(fd);
    return file_bytes("image.bin");
}

TEST(PlayerRecord, FieldsLandAtTheirOffsetsAndReadBackWhole) {
    ScopedWorkDir dir;
    ValueSource v;
    Player written, read_back;
    fill_player(&written, &v);
    memset(&read_back, 0, sizeof read_back);
    std::vector<unsigned char> bytes = player_image(written);
    // A wrong size stops the test here, since the checks below index up to byte 555.
    ASSERT_EQ(556u, bytes.size());
    const unsigned char *b = bytes.data();
    EXPECT_EQ(0, memcmp(b + 0, written.name, 32));
    EXPECT_EQ(0, memcmp(b + 32, written.last_played, 12));
    EXPECT_EQ(written.reserved, get_le32(b + 44));
    EXPECT_EQ(written.time_used, get_le32(b + 48));
    EXPECT_EQ(written.calls_today, get_le16(b + 52));
    EXPECT_EQ(0, memcmp(b + 54, written.last_traded, 12));
    EXPECT_EQ(written.graphics_mode, get_le16(b + 66));
    EXPECT_EQ(written.net_worth, get_le32(b + 68));
    EXPECT_EQ(written.cash, get_le32(b + 72));
    for (int i = 0; i < COMPANY_COUNT; i++)
        expect_holding_image(b + 76 + 40 * i, written.holdings[i], i);

    int fd = open("image.bin", O_RDONLY);
    EXPECT_EQ(556, read_player(fd, &read_back));
    // read_back must come through this empty read unchanged, because it is compared as a whole
    // afterwards.
    EXPECT_EQ(0, read_player(fd, &read_back)) << "end of file after the record";
    close(fd);
    EXPECT_EQ(0, memcmp(&written, &read_back, sizeof written));
}

TEST(HoldingRecord, FieldsLandAtTheirOffsetsAndReadBackWhole) {
    ScopedWorkDir dir;
    ValueSource v;
    Holding written, read_back;
    memset(&written, 0, sizeof written);
    memset(&read_back, 0, sizeof read_back);
    fill_holding(&written, &v);
    std::vector<unsigned char> bytes = holding_image(written);
    ASSERT_EQ(40u, bytes.size());
    expect_holding_image(bytes.data(), written, 0);

    int fd = open("image.bin", O_RDONLY);
    EXPECT_EQ(40, read_holding(fd, &read_back));
    close(fd);
    EXPECT_EQ(0, memcmp(&written, &read_back, sizeof written));
}

TEST(PlayerRecord, ShortFileGivesRunningTotalAndKeepsFieldsNotWhole) {
    ScopedWorkDir dir;
    std::vector<FieldSpan> spans = player_spans();
    expect_spans_tile(spans, PLAYER_FILE_SIZE);

    Player source, before, image;
    ValueSource v;
    fill_player(&source, &v);
    // Drawn on from the same source instead of a fresh one, since a kept field can be told from a
    // read one only where the two players differ.
    fill_player(&before, &v);
    std::vector<unsigned char> source_bytes = player_image(source);
    std::vector<unsigned char> before_bytes = player_image(before);

    // Cuts fall on field boundaries and inside fields: 32 ends the name, 45 splits reserved (bytes
    // 44 to 47), 76 + 9 splits the first holding's split count, 76 + 40 * 5 + 20 splits held[0] of
    // holding 5, and 555 leaves the last short price one byte short.
    const int cuts[] = {0, 31, 32, 45, 53, 54, 67, 75, 76, 76 + 9, 76 + 40 * 5 + 20, 555};
    for (int cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        put_file("player.cut", std::vector<unsigned char>(source_bytes.begin(), source_bytes.begin() + cut));
        image = before;
        int fd = open("player.cut", O_RDONLY);
        // The total counts the bytes of a broken field too: a cut at 45 returns 45 although
        // reserved keeps its earlier value.
        EXPECT_EQ(cut, read_player(fd, &image));
        close(fd);
        // Encoding the result again lets it be compared by file offset, with struct padding left
        // out.
        EXPECT_EQ(bytes_after_cut(spans, source_bytes, before_bytes, cut), player_image(image));
    }
}

TEST(HoldingRecord, ShortFileGivesRunningTotalAndKeepsFieldsNotWhole) {
    ScopedWorkDir dir;
    std::vector<FieldSpan> spans;
    add_holding_spans(&spans, 0);
    expect_spans_tile(spans, HOLDING_FILE_SIZE);

    Holding source, before, image;
    memset(&source, 0, sizeof source);
    memset(&before, 0, sizeof before);
    ValueSource v;
    fill_holding(&source, &v);
    fill_holding(&before, &v);
    std::vector<unsigned char> source_bytes = holding_image(source);
    std::vector<unsigned char> before_bytes = holding_image(before);

    // A holding is small enough to try every short length, 0 to 39.
    for (int cut = 0; cut < HOLDING_FILE_SIZE; cut++) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        put_file("holding.cut", std::vector<unsigned char>(source_bytes.begin(), source_bytes.begin() + cut));
        image = before;
        int fd = open("holding.cut", O_RDONLY);
        EXPECT_EQ(cut, read_holding(fd, &image));
        close(fd);
        EXPECT_EQ(bytes_after_cut(spans, source_bytes, before_bytes, cut), holding_image(image));
    }
}

TEST(PlayerRecord, FilesOfSeveralRecordsReadInTurn) {
    ScopedWorkDir dir;
    ValueSource v;
    Player first, second, got;
    fill_player(&first, &v);
    fill_player(&second, &v);
    int fd = open("market.plr", O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(556, write_player(fd, &first));
    ASSERT_EQ(556, write_player(fd, &second));
    lseek(fd, 0, SEEK_SET);
    memset(&got, 0, sizeof got);
    EXPECT_EQ(556, read_player(fd, &got));
    EXPECT_EQ(0, memcmp(&first, &got, sizeof got));
    // The descriptor must stand exactly at the second record, so a read may take no bytes beyond
    // its own 556.
    EXPECT_EQ(556, file_tell(fd));
    EXPECT_EQ(556, read_player(fd, &got));
    EXPECT_EQ(0, memcmp(&second, &got, sizeof got));
    close(fd);
}

}  // namespace
