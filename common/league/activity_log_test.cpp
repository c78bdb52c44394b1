// market.act: entries read back as written, damage and cut tails reported, serials carried on.
#include "common/league/activity_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/journal.h"
#include "common/le_bytes.h"
#include "common/test_support.h"

namespace {

// The numeric fields sit at extremes, so a narrowed or sign-mangled field shows on the way back:
// price is the largest int32, cash has every bit set. Zeroing the whole struct first leaves clean
// padding after each text.
ActivityEntry sample(int64_t serial, int type = ACTIVITY_BUY) {
    ActivityEntry e;
    std::memset(&e, 0, sizeof e);
    e.serial = serial;
    e.season = 2;
    e.day = 17;
    e.time = 1798761600;
    std::strcpy(e.name, "JOHN DOE");
    e.type = (int16_t)type;
    // 11 is the highest company index allowed, so the refusal case with COMPANY_COUNT is exactly
    // one past it.
    e.company = 11;
    e.kind = BONDS;
    e.quantity = -5;   // carried as it stands; what a quantity means is the replay's
    e.price = 2147483647;
    e.cash = -1;
    // The top bit is set, so a digest passed through a signed 64-bit value must come back
    // unchanged.
    e.digest_before = 0x8000000000000001ULL;
    e.digest_after = 0xfedcba9876543210ULL;
    std::strcpy(e.record_date, "Feb 17 2027");
    std::strcpy(e.price_date, "Feb 16 2027");
    return e;
}

std::vector<unsigned char> slot_of(const ActivityEntry &e) {
    std::vector<unsigned char> slot(ACTIVITY_SLOT_SIZE);
    activity_entry_encode(&e, slot.data());
    return slot;
}

// The league name here is the same as in LEAGUE_CFG, so the append test can expect one name
// whether the header was already there or was written by the append.
std::vector<unsigned char> header_slot() {
    ActivityHeader h;
    std::memset(&h, 0, sizeof h);
    std::strcpy(h.league, "Test League");
    std::strcpy(h.tag, "alpha");
    std::vector<unsigned char> slot(ACTIVITY_SLOT_SIZE);
    activity_header_encode(&h, slot.data());
    return slot;
}

// A log of a header and entries with the serials given.
std::vector<unsigned char> log_of(const std::vector<int64_t> &serials) {
    // The serials are laid down just as given, without a check, so a list can hold a gap or a
    // repeat. {1, 2, 4, 5} gives five slots, 640 bytes, with serial 4 in slot 3.
    std::vector<unsigned char> bytes = header_slot();
    for (int64_t s : serials) {
        std::vector<unsigned char> slot = slot_of(sample(s));
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    return bytes;
}

void put_text(const char *path, const std::string &text) {
    put_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Neither k.pub nor the inbox is created by the append test, which still expects this text to
// count as a board in a league.
const char LEAGUE_CFG[] = "league Test League\nboard alpha\ncoordinator k.pub\ninbox in\n";

}   // namespace

TEST(ActivityLog, AnEntryReadsBackFieldForField) {
    ActivityEntry e = sample(7, ACTIVITY_EDIT);
    std::vector<unsigned char> slot = slot_of(e);
    ActivityEntry got;
    ASSERT_EQ(0, activity_entry_decode(slot.data(), &got));
    // Encoding the decoded entry again compares all 128 bytes, which also covers what the field
    // checks below would miss, such as the padding after a text.
    EXPECT_EQ(0, std::memcmp(slot_of(got).data(), slot.data(), ACTIVITY_SLOT_SIZE));
    EXPECT_EQ(7, got.serial);
    EXPECT_EQ(2, got.season);
    EXPECT_EQ(17, got.day);
    EXPECT_EQ(1798761600, got.time);
    EXPECT_STREQ("JOHN DOE", got.name);
    EXPECT_EQ(ACTIVITY_EDIT, got.type);
    EXPECT_EQ(11, got.company);
    EXPECT_EQ(BONDS, got.kind);
    EXPECT_EQ(-5, got.quantity);
    EXPECT_EQ(2147483647, got.price);
    EXPECT_EQ(-1, got.cash);
    EXPECT_EQ(0x8000000000000001ULL, got.digest_before);
    EXPECT_EQ(0xfedcba9876543210ULL, got.digest_after);
    EXPECT_STREQ("Feb 17 2027", got.record_date);
    EXPECT_STREQ("Feb 16 2027", got.price_date);
    ActivityHeader h;
    ASSERT_EQ(0, activity_header_decode(header_slot().data(), &h));
    EXPECT_STREQ("Test League", h.league);
    EXPECT_STREQ("alpha", h.tag);
}

TEST(ActivityLog, AnEntryOutOfRangeOrTouchedIsRefused) {
    const struct {
        const char *what;
        // A field changed before encoding gets a checksum that matches it, so only the range
        // checks can refuse the entry.
        std::function<void(ActivityEntry *)> field;   // before encoding
        // A byte flipped after encoding leaves the checksum stale. The flips land in the name
        // (30), the digest after (90) and the checksum's own last byte (127).
        int byte;                                     // else: a byte flipped after, or -1
    } cases[] = {
        {"serial 0", [](ActivityEntry *e) { e->serial = 0; }, -1},
        {"type 0", [](ActivityEntry *e) { e->type = 0; }, -1},
        {"an unknown type", [](ActivityEntry *e) { e->type = ACTIVITY_RESET + 1; }, -1},
        {"company 12", [](ActivityEntry *e) { e->company = COMPANY_COUNT; }, -1},
        {"company -2", [](ActivityEntry *e) { e->company = -2; }, -1},
        {"kind 4", [](ActivityEntry *e) { e->kind = KIND_COUNT; }, -1},
        {"a negative season", [](ActivityEntry *e) { e->season = -1; }, -1},
        {"a byte of the name", nullptr, 30},
        {"a byte of the digest", nullptr, 90},
        {"a byte of the checksum", nullptr, ACTIVITY_SLOT_SIZE - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ActivityEntry e = sample(3);
        // An empty std::function tests false, so the byte cases encode the sample as it is.
        if (c.field)
            c.field(&e);
        std::vector<unsigned char> slot = slot_of(e);
        if (c.byte >= 0)
            slot[(size_t)c.byte] ^= 0x20;
        ActivityEntry got;
        EXPECT_EQ(-1, activity_entry_decode(slot.data(), &got));
    }
    // Dates the encoder never writes, checksummed as if written so.
    const struct {
        const char *what;
        // Offsets count from the slot's start: 96 is the record date, 108 the price date. "Feb 16
        // 2027" is 11 characters, so its only NUL is at 108 + 11, and overwriting that leaves the
        // field without an end.
        int at;
        unsigned char byte;
    } dates[] = {
        {"a control byte in the record date", 96 + 2, 1},
        {"a byte above ASCII in the price date", 108, 0x8e},
        {"text after the record date's NUL", 96 + 6, 0},   // "Feb 17", NUL, "2027"
        {"a price date without a NUL", 108 + 11, 'X'},
    };
    for (const auto &c : dates) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> slot = slot_of(sample(3));
        slot[(size_t)c.at] = c.byte;
        // The checksum is made anew over bytes 0-119. Without this the stale one would refuse the
        // slot and the date checks would go untested.
        put_le64(slot.data() + 120,
                 (int64_t)activity_digest_more(ACTIVITY_DIGEST_START, slot.data(), 120));
        ActivityEntry got;
        EXPECT_EQ(-1, activity_entry_decode(slot.data(), &got));
    }
    // A date that is no text (a damaged market's) is written empty: the entry still reads.
    ActivityEntry odd = sample(3);
    // Only the price date is spoiled; the record date must come through untouched, as each date is
    // judged by itself.
    odd.price_date[4] = '\n';
    ActivityEntry got;
    ASSERT_EQ(0, activity_entry_decode(slot_of(odd).data(), &got));
    EXPECT_STREQ("", got.price_date);
    EXPECT_STREQ("Feb 17 2027", got.record_date);
    std::vector<unsigned char> header = header_slot();
    // Byte 20 lies in the league name and the flip turns one letter into another, so the checksum
    // is what has to catch it.
    header[20] ^= 1;
    ActivityHeader h;
    EXPECT_EQ(-1, activity_header_decode(header.data(), &h));
}

TEST(ActivityLog, AReaderTrustsNothingFromTheFirstFault) {
    std::vector<unsigned char> bad_entry = log_of({1, 2, 3});
    // Slot 3 holds serial 3, and byte 70 is inside its price. The two entries before it must still
    // be read.
    bad_entry[3 * ACTIVITY_SLOT_SIZE + 70] ^= 1;
    std::vector<unsigned char> bad_header = log_of({1});
    bad_header[0] = 'X';
    std::vector<unsigned char> cut_header = header_slot();
    // This leaves 120 bytes: every header field, but no checksum.
    cut_header.resize(ACTIVITY_SLOT_SIZE - 8);
    std::vector<unsigned char> cut = log_of({1, 2});
    // 383 bytes remain of 384. The header and entry 1 are whole, so opening succeeds and the fault
    // appears only at the second entry.
    cut.resize(cut.size() - 1);
    const struct {
        const char *what;
        std::vector<unsigned char> bytes;   // empty: no file
        int opened;                         // activity_reader_open's result
        int entries;                        // read before the last result
        // What the reading loop ends with. After a failed open, the next call must still give a
        // definite failure: UNREADABLE when there was no log, DAMAGED when the header was bad.
        int last;
    } cases[] = {
        {"no log", {}, ACTIVITY_NO_LOG, 0, ACTIVITY_UNREADABLE},
        {"a header alone", log_of({}), ACTIVITY_END, 0, ACTIVITY_END},
        {"three entries", log_of({1, 2, 3}), ACTIVITY_END, 3, ACTIVITY_END},
        {"a cut header", cut_header, ACTIVITY_DAMAGED, 0, ACTIVITY_DAMAGED},
        {"a damaged header", bad_header, ACTIVITY_DAMAGED, 0, ACTIVITY_DAMAGED},
        {"a last entry cut short", cut, ACTIVITY_END, 1, ACTIVITY_DAMAGED},
        {"a damaged entry", bad_entry, ACTIVITY_END, 2, ACTIVITY_DAMAGED},
        {"a serial missing", log_of({1, 2, 4, 5}), ACTIVITY_END, 2, ACTIVITY_DAMAGED},
        {"a serial twice", log_of({1, 1}), ACTIVITY_END, 1, ACTIVITY_DAMAGED},
        {"not from 1", log_of({2, 3}), ACTIVITY_END, 0, ACTIVITY_DAMAGED},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir;
        if (!c.bytes.empty())
            put_file("market.act", c.bytes);
        ActivityReader reader;
        EXPECT_EQ(c.opened, activity_reader_open(&reader, "market.act"));
        ActivityEntry e;
        int entries = 0, rc;
        while ((rc = activity_reader_next(&reader, &e)) == ACTIVITY_ENTRY) {
            // Sound entries count up from 1, so the serial is one more than the entries already
            // read.
            EXPECT_EQ(entries + 1, e.serial);
            entries++;
        }
        EXPECT_EQ(c.entries, entries);
        EXPECT_EQ(c.last, rc);
        if (rc == ACTIVITY_DAMAGED) {
            EXPECT_EQ(ACTIVITY_DAMAGED, activity_reader_next(&reader, &e));   // and stays so
        }
        // Closing is also done after an open that failed, so it must cope with a reader that never
        // got a file.
        activity_reader_close(&reader);
    }
}

TEST(ActivityLog, AnAppendGoesOnFromTheLastSerialOnlyOnABoardInALeague) {
    const struct {
        const char *what;
        bool league;
        std::vector<unsigned char> log;   // empty: none
        // With 40 stray bytes after two entries the file is 424 bytes long, but the offset stays
        // 384: the append writes over the partial slot.
        int tail;                         // bytes of a partial slot after it
        int begun;                        // activity_append_begin's result
        int64_t offset;
        int64_t next_serial;
    } cases[] = {
        {"no league", false, log_of({1, 2}), 0, 0, 0, 0},
        {"a new log", true, {}, 0, 1, 0, 1},
        {"a header alone", true, log_of({}), 0, 1, ACTIVITY_SLOT_SIZE, 1},
        {"two entries", true, log_of({1, 2}), 0, 1, 3 * ACTIVITY_SLOT_SIZE, 3},
        {"two entries and a partial slot", true, log_of({1, 2}), 40, 1, 3 * ACTIVITY_SLOT_SIZE, 3},
        {"a last entry out of its place", true, log_of({1, 5}), 0, -1, 0, 0},
        {"a damaged header", true, std::vector<unsigned char>(2 * ACTIVITY_SLOT_SIZE, 'x'), 0, -1,
         0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedWorkDir dir;
        if (c.league)
            put_text("league.cfg", LEAGUE_CFG);
        std::vector<unsigned char> bytes = c.log;
        bytes.insert(bytes.end(), (size_t)c.tail, 'z');
        if (!bytes.empty())
            put_file("market.act", bytes);
        // Being static, it still holds the last case's append, so activity_append_begin has to set
        // everything anew.
        static ActivityAppend append;
        ASSERT_EQ(c.begun, activity_append_begin(&append));
        if (c.begun != 1)
            continue;
        EXPECT_EQ(c.offset, append.offset);
        EXPECT_EQ(c.next_serial, append.next_serial);
        EXPECT_EQ(bytes.empty() ? JOURNAL_NO_FILE : c.tail, append.before_length);
        // Serial 0 would be refused on decoding and season 2 is not this board's, so reading the
        // entries back shows that activity_append_add replaced both.
        ActivityEntry e = sample(0);
        ASSERT_EQ(0, activity_append_add(&append, &e));
        ASSERT_EQ(0, activity_append_add(&append, &e));
        JournalChange change;
        journal_change_init(&change);
        // The change uses the bytes held in append, which must therefore stay unaltered until the
        // commit below.
        activity_append_to(&append, &change);
        ASSERT_EQ(JOURNAL_DONE, journal_commit(&change));
        ActivityReader reader;
        ASSERT_EQ(ACTIVITY_END, activity_reader_open(&reader, "market.act"));
        EXPECT_STREQ("Test League", reader.header.league);
        ActivityEntry got;
        int64_t last = 0;
        int rc;
        while ((rc = activity_reader_next(&reader, &got)) == ACTIVITY_ENTRY) {
            last = got.serial;
            // Older entries carry season 2 from the sample, so only the added ones are checked.
            if (last >= c.next_serial) {
                EXPECT_EQ(0, got.season);   // no league day applied yet
            }
        }
        EXPECT_EQ(ACTIVITY_END, rc);
        // Two entries were added, so the last serial is one past the first new one: 3 and 4 after
        // a log of two.
        EXPECT_EQ(c.next_serial + 1, last);
        activity_reader_close(&reader);
    }
}
