/*
 * Checks that time-controls records and single periods have the expected byte layout, survive a
 * write and a read, and keep old values when the file ends early. Each test works in its own
 * ScopedWorkDir and fills records from a ValueSource; controls_image turns a record into bytes by
 * way of image.bin. Offsets are written out as numbers instead of being taken from the codec, so a
 * mistake shared by its reading and writing sides still shows.
 */
#include "common/time_controls_file.h"

#include <gtest/gtest.h>

#include "common/le_bytes.h"
#include "common/test_support.h"

namespace {

// Does not clear the record, so a caller that compares with memcmp has to zero it first.
void fill_period(TimePeriod *p, ValueSource *v) {
    p->start = v->i32();
    for (auto &l : p->limit)
        l = v->i16();
}

void fill_controls(TimeControls *t, ValueSource *v) {
    // The round-trip test compares whole objects with memcmp, so any padding needs a known value
    // too.
    memset(t, 0, sizeof *t);
    t->sysop_start = v->i32();
    t->sysop_end = v->i32();
    for (auto &x : t->level)
        x = v->i16();
    for (auto &x : t->day_time)
        x = v->i16();
    for (auto &x : t->day_calls)
        x = v->i16();
    for (auto &x : t->wait)
        x = v->i16();
    for (auto &p : t->periods)
        fill_period(&p, v);
}

void expect_period_image(const unsigned char *b, const TimePeriod &p, int index) {
    SCOPED_TRACE("period " + std::to_string(index));
    EXPECT_EQ(p.start, get_le32(b));
    for (int c = 0; c < 8; c++)
        EXPECT_EQ(p.limit[c], get_le16(b + 4 + 2 * c)) << c;
}

void add_period_spans(std::vector<FieldSpan> *spans, int base) {
    spans->push_back({base, 4});
    for (int c = 0; c < 8; c++)
        spans->push_back({base + 4 + 2 * c, 2});
}

std::vector<FieldSpan> controls_spans() {
    std::vector<FieldSpan> spans = {{0, 4}, {4, 4}};
    // The 32 two-byte spans are the four groups of eight class values, covering bytes 8 to 71.
    for (int i = 0; i < 32; i++)
        spans.push_back({8 + 2 * i, 2});
    for (int p = 0; p < PERIOD_COUNT; p++)
        add_period_spans(&spans, 72 + 20 * p);
    return spans;
}

std::vector<unsigned char> controls_image(const TimeControls &t) {
    // O_TRUNC drops the image of an earlier call, so one test can take several images in turn.
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(TIME_CONTROLS_FILE_SIZE, write_time_controls(fd, &t));
    close(fd);
    return file_bytes("image.bin");
}

TEST(TimeControlsRecord, FieldsLandAtTheirOffsetsAndReadBackWhole) {
    ScopedWorkDir dir;
    ValueSource v;
    TimeControls written, read_back;
    fill_controls(&written, &v);
    memset(&read_back, 0, sizeof read_back);
    std::vector<unsigned char> bytes = controls_image(written);
    ASSERT_EQ(232u, bytes.size());
    const unsigned char *b = bytes.data();
    EXPECT_EQ(written.sysop_start, get_le32(b + 0));
    EXPECT_EQ(written.sysop_end, get_le32(b + 4));
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(written.level[c], get_le16(b + 8 + 2 * c)) << c;
        EXPECT_EQ(written.day_time[c], get_le16(b + 24 + 2 * c)) << c;
        EXPECT_EQ(written.day_calls[c], get_le16(b + 40 + 2 * c)) << c;
        EXPECT_EQ(written.wait[c], get_le16(b + 56 + 2 * c)) << c;
    }
    for (int p = 0; p < PERIOD_COUNT; p++)
        expect_period_image(b + 72 + 20 * p, written.periods[p], p);

    int fd = open("image.bin", O_RDONLY);
    EXPECT_EQ(232, read_time_controls(fd, &read_back));
    close(fd);
    EXPECT_EQ(0, memcmp(&written, &read_back, sizeof written));
}

TEST(TimePeriodRecord, FieldsLandAtTheirOffsetsAndReadBackWhole) {
    ScopedWorkDir dir;
    ValueSource v;
    TimePeriod written, read_back;
    memset(&written, 0, sizeof written);
    memset(&read_back, 0, sizeof read_back);
    fill_period(&written, &v);
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(20, write_time_period(fd, &written));
    std::vector<unsigned char> bytes = file_bytes("image.bin");
    ASSERT_EQ(20u, bytes.size());
    expect_period_image(bytes.data(), written, 0);
    // The write left the offset at 20; without the rewind the read through the same descriptor
    // would find the end of the file.
    lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(20, read_time_period(fd, &read_back));
    close(fd);
    EXPECT_EQ(0, memcmp(&written, &read_back, sizeof written));
}

TEST(TimeControlsRecord, ShortFileGivesRunningTotalAndKeepsFieldsNotWhole) {
    ScopedWorkDir dir;
    std::vector<FieldSpan> spans = controls_spans();
    expect_spans_tile(spans, TIME_CONTROLS_FILE_SIZE);

    TimeControls source, before, image;
    ValueSource v;
    fill_controls(&source, &v);
    // Drawing on from the same v makes before differ from source: one record takes 2 + 32 + 8 * 9
    // = 106 values, so this one starts at 107.
    fill_controls(&before, &v);
    std::vector<unsigned char> source_bytes = controls_image(source);
    std::vector<unsigned char> before_bytes = controls_image(before);

    // 231: cut inside the last limit of periods[7], which its reader must refuse.
    const int cuts[] = {0, 3, 4, 9, 71, 72, 75, 76, 72 + 20 * 7, 72 + 20 * 7 + 5, 231};
    // The cuts fall on and beside field edges: 75 leaves periods[0].start one byte short, 76 just
    // completes it, and 9 splits level[0].
    for (int cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        put_file("market.tim", std::vector<unsigned char>(source_bytes.begin(), source_bytes.begin() + cut));
        // Each cut starts from the old values again, or fields set by an earlier cut would hide a
        // mistake.
        image = before;
        int fd = open("market.tim", O_RDONLY);
        EXPECT_EQ(cut, read_time_controls(fd, &image));
        close(fd);
        EXPECT_EQ(bytes_after_cut(spans, source_bytes, before_bytes, cut), controls_image(image));
    }
}

TEST(TimeControlsRecord, BytesBeyondTheRecordAreNotRead) {
    ScopedWorkDir dir;
    ValueSource v;
    TimeControls written, read_back;
    fill_controls(&written, &v);
    std::vector<unsigned char> bytes = controls_image(written);
    bytes.push_back(0x55);
    put_file("market.tim", bytes);
    int fd = open("market.tim", O_RDONLY);
    EXPECT_EQ(232, read_time_controls(fd, &read_back));
    // The offset shows that the extra byte was left in the file, not read and thrown away.
    EXPECT_EQ(232, file_tell(fd));
    close(fd);
}

}  // namespace
