// Player records in blocks.
#include "common/player_block.h"

#include <cstring>

#include "common/fd_io.h"
#include "common/le_bytes.h"

// Byte offsets of a record and of each holding within it.
enum {
    AT_NAME = 0,
    AT_LAST_PLAYED = PLAYER_AT_LAST_PLAYED,
    AT_RESERVED = 44,
    AT_TIME_USED = 48,
    AT_CALLS_TODAY = 52,
    AT_LAST_TRADED = PLAYER_AT_LAST_TRADED,
    AT_GRAPHICS_MODE = 66,
    AT_NET_WORTH = PLAYER_AT_NET_WORTH,
    AT_CASH = 72,
    AT_HOLDINGS = PLAYER_AT_HOLDINGS,
};
// The arrays hold one value for each of four kinds: crash counts fill bytes 0 to 7, prices 10 to
// 17 and held counts 18 to 33. The short price at 38 ends the 40-byte holding.
enum {
    AT_CRASH_COUNT = 0,
    AT_SPLIT_COUNT = 8,
    AT_LAST_PRICE = 10,
    AT_HELD = HOLDING_AT_HELD,
    AT_SHORT_SHARES = HOLDING_AT_SHORT_SHARES,
    AT_SHORT_PRICE = 38
};

void player_decode(const unsigned char *b, Player *p) {
    // Name and dates are copied at full width and no terminator is added, so a field that is full
    // has none.
    memcpy(p->name, b + AT_NAME, NAME_SIZE);
    memcpy(p->last_played, b + AT_LAST_PLAYED, DATE_SIZE);
    p->reserved = get_le32(b + AT_RESERVED);
    p->time_used = get_le32(b + AT_TIME_USED);
    p->calls_today = get_le16(b + AT_CALLS_TODAY);
    memcpy(p->last_traded, b + AT_LAST_TRADED, DATE_SIZE);
    p->graphics_mode = get_le16(b + AT_GRAPHICS_MODE);
    p->net_worth = get_le32(b + AT_NET_WORTH);
    p->cash = get_le32(b + AT_CASH);
    for (int i = 0; i < COMPANY_COUNT; i++) {
        // Holding 2 starts at 76 + 2 * 40 = 156, and its held count for kind 1 is at 156 + 18 + 4
        // = 178.
        const unsigned char *hb = b + AT_HOLDINGS + i * HOLDING_FILE_SIZE;
        Holding *h = &p->holdings[i];
        for (int k = 0; k < KIND_COUNT; k++) {
            h->crash_count[k] = get_le16(hb + AT_CRASH_COUNT + 2 * k);
            h->last_price[k] = get_le16(hb + AT_LAST_PRICE + 2 * k);
            h->held[k] = get_le32(hb + AT_HELD + 4 * k);
        }
        h->split_count = get_le16(hb + AT_SPLIT_COUNT);
        h->short_shares = get_le32(hb + AT_SHORT_SHARES);
        h->short_price = get_le16(hb + AT_SHORT_PRICE);
    }
}

// Mirrors player_decode field by field, the reserved one included, so decoding and encoding gives
// the same bytes back. A field left out here would leave its bytes in b as they were.
void player_encode(const Player *p, unsigned char *b) {
    memcpy(b + AT_NAME, p->name, NAME_SIZE);
    memcpy(b + AT_LAST_PLAYED, p->last_played, DATE_SIZE);
    put_le32(b + AT_RESERVED, p->reserved);
    put_le32(b + AT_TIME_USED, p->time_used);
    put_le16(b + AT_CALLS_TODAY, p->calls_today);
    memcpy(b + AT_LAST_TRADED, p->last_traded, DATE_SIZE);
    put_le16(b + AT_GRAPHICS_MODE, p->graphics_mode);
    put_le32(b + AT_NET_WORTH, p->net_worth);
    put_le32(b + AT_CASH, p->cash);
    for (int i = 0; i < COMPANY_COUNT; i++) {
        unsigned char *hb = b + AT_HOLDINGS + i * HOLDING_FILE_SIZE;
        const Holding *h = &p->holdings[i];
        for (int k = 0; k < KIND_COUNT; k++) {
            put_le16(hb + AT_CRASH_COUNT + 2 * k, h->crash_count[k]);
            put_le16(hb + AT_LAST_PRICE + 2 * k, h->last_price[k]);
            put_le32(hb + AT_HELD + 4 * k, h->held[k]);
        }
        put_le16(hb + AT_SPLIT_COUNT, h->split_count);
        put_le32(hb + AT_SHORT_SHARES, h->short_shares);
        put_le16(hb + AT_SHORT_PRICE, h->short_price);
    }
}

void player_reader_init(PlayerBlockReader *reader, int fd) {
    reader->fd = fd;
    reader->have = 0;
    reader->at = 0;
}

// *player changes only when the result is 1.
int player_reader_next(PlayerBlockReader *reader, Player *player) {
    const unsigned char *bytes = nullptr;
    int rc = player_reader_next_bytes(reader, &bytes);
    if (rc == 1)
        player_decode(bytes, player);
    return rc;
}

int player_reader_next_run(PlayerBlockReader *reader, const unsigned char **bytes, int *count) {
    if (reader->have - reader->at < PLAYER_FILE_SIZE) {
        // Keep a partial record's bytes and fill up behind them.
        int left = reader->have - reader->at;
        memmove(reader->buffer, reader->buffer + reader->at, (size_t)left);
        // Fewer than 556 bytes are kept, so 555 + 65536 at most fits the buffer's 66092. From the
        // start of a long file the first transfer gives 117 records (65052 bytes) and leaves 484;
        // the next makes 66020, which is 118 records.
        int n = fd_read_full(reader->fd, reader->buffer + left, PLAYER_TRANSFER_SIZE);
        if (n < 0)
            return -1;
        reader->have = left + n;
        reader->at = 0;
        // A short transfer may still hold whole records, so the pass ends only when not even one
        // is there.
        if (reader->have < PLAYER_FILE_SIZE)
            return 0;
    }
    *bytes = reader->buffer + reader->at;
    *count = (reader->have - reader->at) / PLAYER_FILE_SIZE;
    // Counts the whole run as taken; what stays behind is less than one record.
    reader->at += *count * PLAYER_FILE_SIZE;
    return 1;
}

int player_reader_next_bytes(PlayerBlockReader *reader, const unsigned char **bytes) {
    if (reader->have - reader->at < PLAYER_FILE_SIZE) {
        int count = 0;
        int rc = player_reader_next_run(reader, bytes, &count);
        if (rc != 1)
            return rc;
        // The run moved at past all its records: with 117 of them, at goes back from 65052 to 556,
        // and the next 116 calls need no read.
        reader->at -= (count - 1) * PLAYER_FILE_SIZE;   // hand out the first only
        return 1;
    }
    *bytes = reader->buffer + reader->at;
    reader->at += PLAYER_FILE_SIZE;
    return 1;
}

void player_writer_init(PlayerBlockWriter *writer, int fd) {
    writer->fd = fd;
    writer->have = 0;
    writer->failed = 0;
}

namespace {

// Writes the first `count` bytes of the buffer and keeps the rest for later.
void write_out(PlayerBlockWriter *writer, int count) {
    // A count of 0 makes no write, so flushing an empty writer succeeds.
    if (count > 0 && fd_write_full(writer->fd, writer->buffer, count) != count)
        writer->failed = 1;
    // The bytes leave the buffer even when the write failed; failed then stays set until
    // player_writer_init, and later puts are refused.
    writer->have -= count;
    memmove(writer->buffer, writer->buffer + count, (size_t)writer->have);
}

// Takes one record that is already at the buffer's end.
int record_added(PlayerBlockWriter *writer) {
    writer->have += PLAYER_FILE_SIZE;
    // The 118th record brings have to 65608, so 65536 bytes go out and 72 stay. have is thus below
    // 65536 before every put, which leaves room for a whole record behind it.
    if (writer->have >= PLAYER_TRANSFER_SIZE)
        write_out(writer, PLAYER_TRANSFER_SIZE);
    return writer->failed ? -1 : 0;
}

}   // namespace

int player_writer_put(PlayerBlockWriter *writer, const Player *player) {
    if (writer->failed)
        return -1;
    player_encode(player, writer->buffer + writer->have);
    return record_added(writer);
}

int player_writer_put_bytes(PlayerBlockWriter *writer, const unsigned char *bytes) {
    if (writer->failed)
        return -1;
    memcpy(writer->buffer + writer->have, bytes, PLAYER_FILE_SIZE);
    return record_added(writer);
}

// Must follow the last put, or the bytes still waiting never reach the file. have is 0 afterwards,
// so a second flush writes nothing.
int player_writer_flush(PlayerBlockWriter *writer) {
    if (!writer->failed)
        write_out(writer, writer->have);
    return writer->failed ? -1 : 0;
}
