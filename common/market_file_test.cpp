/*
 * Checks the record transfers of market_file.h against a byte layout written out by hand. Made-up
 * companies and markets go through the real writers into files, and those bytes are compared with
 * fixed offsets, read back whole, or cut at chosen lengths and read over a different image. The
 * layout is listed a second time as spans, from which the expected outcome of each cut is worked
 * out. Tests that make files declare a ScopedWorkDir first, since the file names are relative.
 */
#include "common/market_file.h"

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "common/le_bytes.h"
#include "common/test_support.h"

namespace {

// Sets the fields only, so a caller that later compares the whole struct with memcmp must zero it
// first. A field added to Company needs a line here, in the offset checks and in the spans.
void fill_company(Company *c, ValueSource *v) {
    v->text(c->symbol, SYMBOL_SIZE);
    v->text(c->name, NAME_SIZE);
    for (auto &line : c->history)
        v->text(line, HISTORY_WIDTH);
    c->company_type = v->i16();
    for (auto &f : c->crash_flag)
        f = v->i16();
    c->split_flag = v->i16();
    for (auto &t : c->total)
        t = v->i32();
    for (auto &a : c->available)
        a = v->i32();
    for (auto &p : c->initial_price)
        p = v->i16();
    for (auto &kind : c->price)
        for (auto &p : kind)
            p = v->i16();
    for (auto &t : c->trend)
        t = v->i16();
    c->conversion_price = v->i16();
    c->split_price = v->i16();
    c->bond_value = v->i16();
}

void fill_market(Market *m, ValueSource *v) {
    // Bytes that belong to no field would otherwise hold leftovers and could upset the memcmp of
    // whole structs after a read back.
    memset(m, 0, sizeof *m);
    v->text(m->last_update, DATE_SIZE);
    m->general_trend = v->i16();
    for (auto &c : m->companies)
        fill_company(&c, v);
}

// The company table: every field at its byte offset.
void expect_company_image(const unsigned char *b, const Company &c, int index) {
    SCOPED_TRACE("company " + std::to_string(index));
    EXPECT_EQ(0, memcmp(b + 0, c.symbol, 4));
    EXPECT_EQ(0, memcmp(b + 4, c.name, 32));
    for (int j = 0; j < 6; j++)
        EXPECT_EQ(0, memcmp(b + 36 + 80 * j, c.history[j], 80)) << "history " << j;
    EXPECT_EQ(c.company_type, get_le16(b + 516));
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(c.crash_flag[k], get_le16(b + 518 + 2 * k)) << k;
        EXPECT_EQ(c.total[k], get_le32(b + 528 + 4 * k)) << k;
        EXPECT_EQ(c.available[k], get_le32(b + 544 + 4 * k)) << k;
        EXPECT_EQ(c.initial_price[k], get_le16(b + 560 + 2 * k)) << k;
        // Prices lie kind by kind, ten days of two bytes each: kind 2, day 3 is at 568 + 40 + 6 =
        // 614.
        for (int d = 0; d < 10; d++)
            EXPECT_EQ(c.price[k][d], get_le16(b + 568 + 20 * k + 2 * d)) << k << " day " << d;
        EXPECT_EQ(c.trend[k], get_le16(b + 648 + 2 * k)) << k;
    }
    // Lies between the crash flags and the totals: 518 + 4 * 2 = 526, and the totals follow at
    // 528.
    EXPECT_EQ(c.split_flag, get_le16(b + 526));
    EXPECT_EQ(c.conversion_price, get_le16(b + 656));
    EXPECT_EQ(c.split_price, get_le16(b + 658));
    EXPECT_EQ(c.bond_value, get_le16(b + 660));
}

// Lists the fields in file order, shifted by base, so one table serves a lone company (base 0) and
// those inside a market, where company 1 starts at 14 + 662 = 676.
void add_company_spans(std::vector<FieldSpan> *spans, int base) {
    spans->push_back({base + 0, 4});
    spans->push_back({base + 4, 32});
    for (int j = 0; j < 6; j++)
        spans->push_back({base + 36 + 80 * j, 80});
    spans->push_back({base + 516, 2});
    for (int k = 0; k < 4; k++)
        spans->push_back({base + 518 + 2 * k, 2});
    spans->push_back({base + 526, 2});
    for (int k = 0; k < 8; k++)
        spans->push_back({base + 528 + 4 * k, 4});     // total, then available
    // 51 two-byte fields from 560 on end at 560 + 102 = 662, the size of the record.
    for (int k = 0; k < 4 + 40 + 4 + 3; k++)           // initial prices to bond value
        spans->push_back({base + 560 + 2 * k, 2});
}

// The date and the general trend take 14 bytes, then twelve companies of 662 bring the end to 14 +
// 7944 = 7958.
std::vector<FieldSpan> market_spans() {
    std::vector<FieldSpan> spans = {{0, 12}, {12, 2}};
    for (int i = 0; i < COMPANY_COUNT; i++)
        add_company_spans(&spans, 14 + 662 * i);
    return spans;
}

std::vector<unsigned char> company_image(const Company &c) {
    // O_TRUNC drops what an earlier call left in image.bin, so old bytes cannot trail a newer
    // image.
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(COMPANY_FILE_SIZE, write_company(fd, &c));
    close(fd);
    return file_bytes("image.bin");
}

std::vector<unsigned char> market_image(const Market &m) {
    int fd = open("image.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(MARKET_FILE_SIZE, write_market(fd, &m));
    close(fd);
    return file_bytes("image.bin");
}

TEST(CompanyRecord, FieldsLandAtTheirOffsetsAndReadBackWhole) {
    ScopedWorkDir dir;
    ValueSource v;
    Company written, read_back;
    memset(&written, 0, sizeof written);
    // Both structs start zeroed because the memcmp at the end also covers bytes that no field
    // fills.
    memset(&read_back, 0, sizeof read_back);
    fill_company(&written, &v);
    std::vector<unsigned char> bytes = company_image(written);
    ASSERT_EQ(662u, bytes.size());
    expect_company_image(bytes.data(), written, 0);

    int fd = open("image.bin", O_RDONLY);
    EXPECT_EQ(662, read_company(fd, &read_back));
    close(fd);
    EXPECT_EQ(0, memcmp(&written, &read_back, sizeof written));
}

TEST(MarketRecord, FieldsLandAtTheirOffsetsAndReadBackWhole) {
    ScopedWorkDir dir;
    ValueSource v;
    static Market written, read_back;
    fill_market(&written, &v);
    memset(&read_back, 0, sizeof read_back);
    std::vector<unsigned char> bytes = market_image(written);
    ASSERT_EQ(7958u, bytes.size());
    EXPECT_EQ(0, memcmp(bytes.data(), written.last_update, 12));
    EXPECT_EQ(written.general_trend, get_le16(bytes.data() + 12));
    for (int i = 0; i < COMPANY_COUNT; i++)
        expect_company_image(bytes.data() + 14 + 662 * i, written.companies[i], i);

    int fd = open("image.bin", O_RDONLY);
    EXPECT_EQ(7958, read_market(fd, &read_back));
    close(fd);
    EXPECT_EQ(0, memcmp(&written, &read_back, sizeof written));
}

TEST(MarketRecord, ShortFileGivesRunningTotalAndKeepsFieldsNotWhole) {
    ScopedWorkDir dir;
    std::vector<FieldSpan> spans = market_spans();
    // The expected bytes below rest on these spans, so the table itself is checked against the
    // file size first.
    expect_spans_tile(spans, MARKET_FILE_SIZE);

    static Market source, before, image;
    ValueSource v;
    fill_market(&source, &v);
    // A field that was read can be told from one left alone only where the two images differ, so
    // the second fill carries on with the same value source instead of a fresh one.
    fill_market(&before, &v);
    std::vector<unsigned char> source_bytes = market_image(source);
    std::vector<unsigned char> before_bytes = market_image(before);

    // Cuts fall on field borders as well as inside fields: 12 ends the date, 13 splits the general
    // trend, 14 ends it, and 14 + 662 + 530 = 1206 is two bytes into total[0] of company 1.
    const int cuts[] = {0, 1, 11, 12, 13, 14, 15, 17, 18, 14 + 662 + 530, 14 + 662 * 11 + 661, 7957};
    for (int cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        put_file("market.cut", std::vector<unsigned char>(source_bytes.begin(), source_bytes.begin() + cut));
        // Each round starts from the same image, or fields read in an earlier round would pass for
        // fields read in this one.
        image = before;
        int fd = open("market.cut", O_RDONLY);
        EXPECT_EQ(cut, read_market(fd, &image));
        close(fd);
        // Writing the image out again turns the check into a byte comparison: after a cut at 13
        // the date is the source's, while both bytes of the general trend are still those of
        // before.
        EXPECT_EQ(bytes_after_cut(spans, source_bytes, before_bytes, cut), market_image(image));
    }
}

TEST(CompanyRecord, ShortFileGivesRunningTotalAndKeepsFieldsNotWhole) {
    ScopedWorkDir dir;
    std::vector<FieldSpan> spans;
    add_company_spans(&spans, 0);
    expect_spans_tile(spans, COMPANY_FILE_SIZE);

    Company source, before, image;
    memset(&source, 0, sizeof source);
    memset(&before, 0, sizeof before);
    ValueSource v;
    fill_company(&source, &v);
    fill_company(&before, &v);
    std::vector<unsigned char> source_bytes = company_image(source);
    std::vector<unsigned char> before_bytes = company_image(before);

    // 530 splits total[0] and 567 splits the last initial price, while 600 falls on the border
    // before price[1][6], since 568 + 20 + 12 = 600.
    const int cuts[] = {0, 3, 4, 35, 36, 115, 116, 517, 530, 567, 600, 659, 661};
    for (int cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        put_file("company.cut", std::vector<unsigned char>(source_bytes.begin(), source_bytes.begin() + cut));
        image = before;
        int fd = open("company.cut", O_RDONLY);
        EXPECT_EQ(cut, read_company(fd, &image));
        close(fd);
        EXPECT_EQ(bytes_after_cut(spans, source_bytes, before_bytes, cut), company_image(image));
    }
}

// A descriptor of -1 makes each call fail at once; the result is a total of 0, not a negative
// error code.
TEST(MarketRecord, FailedTransfersCountNothing) {
    static Market m;
    memset(&m, 0, sizeof m);
    Company c;
    memset(&c, 0, sizeof c);
    EXPECT_EQ(0, read_market(-1, &m));
    EXPECT_EQ(0, write_market(-1, &m));
    EXPECT_EQ(0, read_company(-1, &c));
    EXPECT_EQ(0, write_company(-1, &c));
}

// Runs in a child because the lowered file-size limit and the ignored signal would otherwise stay
// in force for the tests that follow.
TEST(MarketRecord, WriteCutShortByAFullDiskGivesTheBytesWritten) {
    ScopedWorkDir dir;
    int result = run_in_child([] {
        static Market m;
        memset(&m, 0, sizeof m);
        // Going past the limit raises SIGXFSZ, which ends the process by default; once ignored,
        // write() fails with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        // A code of its own keeps a failed set-up apart from a wrong total, which gives 1.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        int fd = open("full.bin", O_RDWR | O_CREAT | O_TRUNC, 0600);
        int total = write_market(fd, &m);
        close(fd);
        return total == 1000 ? 0 : 1;
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ(1000u, file_bytes("full.bin").size());
}

}  // namespace
