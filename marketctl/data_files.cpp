/*
 * Reads market.dat into a fixed buffer and market.plr as a stream of records, and reports how much
 * of each was there instead of refusing a damaged file. Both go through one opener, which sets the
 * size and state that the rest of the code carries along. A player stream is opened, stepped until
 * it returns 0, then closed; its state and partial mean something only after that last step. Unit
 * totals can be summed from decoded records or straight from file bytes.
 */
#include "marketctl/data_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/market_file.h"
#include "common/player_block.h"

namespace {

// Opens a data file for reading; *state MISSING or UNREADABLE when it cannot be.
int open_regular(const char *path, int64_t *size, int *state) {
    int fd;
    do {
        // O_NONBLOCK keeps the open from hanging on a FIFO with no writer, and O_NOFOLLOW makes a
        // symbolic link fail, which is reported as UNREADABLE.
        fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *state = errno == ENOENT ? DATA_FILE_MISSING : DATA_FILE_UNREADABLE;
        return -1;
    }
    struct stat status;
    // The check is made on the open descriptor, not the path, so the file tested is the one that
    // will be read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        *state = DATA_FILE_UNREADABLE;
        return -1;
    }
    *size = status.st_size;
    *state = DATA_FILE_WHOLE;
    return fd;
}

}   // namespace

int market_data_read(MarketData *data) {
    data->size = 0;
    data->have = 0;
    int fd = open_regular("market.dat", &data->size, &data->state);
    if (fd < 0)
        return data->state;
    // A read may bring fewer bytes than asked for, so have serves as both the fill mark and the
    // next file offset.
    while (data->have < MARKET_FILE_SIZE) {
        ssize_t n = pread(fd, data->bytes + data->have, (size_t)(MARKET_FILE_SIZE - data->have),
                          data->have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            data->state = DATA_FILE_UNREADABLE;
        // At the end of a short file the state stays WHOLE and only have tells of the cut, so
        // callers must test both.
        if (n <= 0)
            break;
        data->have += (int)n;
    }
    close(fd);
    if (data->state == DATA_FILE_WHOLE && data->have == MARKET_FILE_SIZE)
        market_decode(data->bytes, &data->image);
    return data->state;
}

int player_stream_open(PlayerStream *stream) {
    stream->size = 0;
    stream->count = 0;
    stream->partial = 0;
    stream->fd = open_regular("market.plr", &stream->size, &stream->state);
    if (stream->fd >= 0)
        player_scan_begin(&stream->scan, stream->fd);
    return stream->state;
}

int player_stream_next(PlayerStream *stream, const unsigned char **bytes, int *count,
                       int64_t *first) {
    if (stream->fd < 0 || stream->state != DATA_FILE_WHOLE)
        return 0;
    int64_t at = 0;
    int rc = player_scan_next_run(&stream->scan, bytes, count, &at);
    if (rc == SCAN_RECORD) {
        *first = stream->count;
        stream->count += *count;
        return 1;
    }
    // With a size of two records and 10 bytes, a stop after two records gives partial 10. A stop
    // after one means a whole record was still due, so the file counts as UNREADABLE.
    int64_t whole = stream->count * PLAYER_FILE_SIZE;
    if (rc == SCAN_FAILED || whole + PLAYER_FILE_SIZE <= stream->size)
        stream->state = DATA_FILE_UNREADABLE;   // stopped before the end
    else
        stream->partial = stream->size - whole;
    return 0;
}

int player_stream_record(const PlayerStream *stream, int64_t index, Player *record) {
    unsigned char bytes[PLAYER_FILE_SIZE];
    off_t at = (off_t)(index * PLAYER_FILE_SIZE);
    int have = 0;
    while (have < PLAYER_FILE_SIZE) {
        ssize_t n = pread(stream->fd, bytes + have, (size_t)(PLAYER_FILE_SIZE - have), at + have);
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file inside the record fails just as a read error does, and record is
        // left untouched.
        if (n <= 0)
            return -1;
        have += (int)n;
    }
    player_decode(bytes, record);
    return 0;
}

void player_stream_close(PlayerStream *stream) {
    if (stream->fd >= 0)
        close(stream->fd);
    stream->fd = -1;
}

int player_data_read(PlayerData *data) {
    // Static because of the stream's block buffer, so two calls must not overlap.
    static PlayerStream stream;
    static Player record;
    data->records.clear();
    player_stream_open(&stream);
    const unsigned char *bytes = nullptr;
    int count = 0;
    int64_t first = 0;
    while (player_stream_next(&stream, &bytes, &count, &first))
        for (int i = 0; i < count; i++) {
            player_decode(bytes + (size_t)i * PLAYER_FILE_SIZE, &record);
            data->records.push_back(record);
        }
    player_stream_close(&stream);
    // Closing changes only fd, so the results can still be taken from the stream here.
    data->state = stream.state;
    data->size = stream.size;
    data->partial = stream.partial;
    return data->state;
}

// Adds to what units already holds, so the caller zeroes it first.
void held_units_add(HeldUnits *units, const Player &record, int sign) {
    for (int c = 0; c < COMPANY_COUNT; c++) {
        for (int k = 0; k < KIND_COUNT; k++)
            units->held[c][k] += sign * (int64_t)record.holdings[c].held[k];
        units->short_shares[c] += sign * (int64_t)record.holdings[c].short_shares;
    }
}

void held_units_add_run(HeldUnits *units, const unsigned char *bytes, int count) {
    // A company at a time down the records: its five sums stay in registers.
    for (int c = 0; c < COMPANY_COUNT; c++) {
        int64_t held[KIND_COUNT] = {0, 0, 0, 0}, short_shares = 0;
        // Points at company c's holding in the first record; each step of one record size lands on
        // the same company in the next.
        const unsigned char *h = bytes + PLAYER_AT_HOLDINGS + c * HOLDING_FILE_SIZE;
        for (int i = 0; i < count; i++, h += PLAYER_FILE_SIZE) {
            for (int k = 0; k < KIND_COUNT; k++)
                held[k] += get_le32(h + HOLDING_AT_HELD + 4 * k);
            short_shares += get_le32(h + HOLDING_AT_SHORT_SHARES);
        }
        for (int k = 0; k < KIND_COUNT; k++)
            units->held[c][k] += held[k];
        units->short_shares[c] += short_shares;
    }
}

void held_units(const std::vector<Player> &records, HeldUnits *units) {
    std::memset(units, 0, sizeof *units);
    for (const Player &p : records)
        held_units_add(units, p, 1);
}
