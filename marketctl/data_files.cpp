#include "marketctl/data_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/market_file.h"
#include "common/player_scan.h"

namespace {

// Opens a data file for reading; *state MISSING or UNREADABLE when it cannot be.
int open_regular(const char *path, int64_t *size, int *state) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *state = errno == ENOENT ? DATA_FILE_MISSING : DATA_FILE_UNREADABLE;
        return -1;
    }
    struct stat status;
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
    while (data->have < MARKET_FILE_SIZE) {
        ssize_t n = pread(fd, data->bytes + data->have, (size_t)(MARKET_FILE_SIZE - data->have),
                          data->have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            data->state = DATA_FILE_UNREADABLE;
        if (n <= 0)
            break;
        data->have += (int)n;
    }
    close(fd);
    if (data->state == DATA_FILE_WHOLE && data->have == MARKET_FILE_SIZE)
        market_decode(data->bytes, &data->image);
    return data->state;
}

int player_data_read(PlayerData *data) {
    static PlayerScan scan;
    static Player record;
    data->records.clear();
    data->size = 0;
    data->partial = 0;
    int fd = open_regular("market.plr", &data->size, &data->state);
    if (fd < 0)
        return data->state;
    player_scan_begin(&scan, fd);
    int64_t position = 0;
    int rc;
    while ((rc = player_scan_next(&scan, &record, &position)) == SCAN_RECORD)
        data->records.push_back(record);
    close(fd);
    int64_t whole = (int64_t)data->records.size() * PLAYER_FILE_SIZE;
    if (rc == SCAN_FAILED || whole + PLAYER_FILE_SIZE <= data->size)
        data->state = DATA_FILE_UNREADABLE;   // stopped before the end
    else
        data->partial = data->size - whole;
    return data->state;
}

void held_units(const std::vector<Player> &records, HeldUnits *units) {
    std::memset(units, 0, sizeof *units);
    for (const Player &p : records)
        for (int c = 0; c < COMPANY_COUNT; c++) {
            for (int k = 0; k < KIND_COUNT; k++)
                units->held[c][k] += p.holdings[c].held[k];
            units->short_shares[c] += p.holdings[c].short_shares;
        }
}
