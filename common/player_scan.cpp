// Sequential block scans of market.plr.
#include "common/player_scan.h"

#include "common/file_access.h"

void player_scan_begin(PlayerScan *scan, int fd) {
    player_reader_init(&scan->reader, fd);
    // Taken before any record is asked for: once blocks are read the descriptor's offset runs
    // ahead, so next is counted up from here and not asked for again.
    scan->next = file_tell(fd);
}

int player_scan_next_bytes(PlayerScan *scan, const unsigned char **bytes, int64_t *position) {
    // A start position that could not be known fails every later call too, before anything is
    // read.
    if (scan->next < 0)
        return SCAN_FAILED;
    int rc = player_reader_next_bytes(&scan->reader, bytes);
    if (rc < 0)
        return SCAN_FAILED;
    if (rc == 0)
        return SCAN_END;
    *position = scan->next;
    // Moves only when a record is handed out, so an end or a failure leaves next just after the
    // last whole record.
    scan->next += PLAYER_FILE_SIZE;
    return SCAN_RECORD;
}

int player_scan_next(PlayerScan *scan, Player *record, int64_t *position) {
    const unsigned char *bytes = nullptr;
    int rc = player_scan_next_bytes(scan, &bytes, position);
    if (rc == SCAN_RECORD)
        player_decode(bytes, record);
    return rc;
}

namespace {

// Puts the last `records` records handed out back, to be handed out again next.
void give_back(PlayerScan *scan, int records) {
    // The reader's place in its block and the file position must step back together. For a match
    // at index 3 of a run of 10, 6 records (3336 bytes) go back, leaving next 4 records past the
    // run's start. Works only while that run is still in the block.
    scan->reader.at -= records * PLAYER_FILE_SIZE;
    scan->next -= (int64_t)records * PLAYER_FILE_SIZE;
}

}   // namespace

int player_scan_next_run(PlayerScan *scan, const unsigned char **bytes, int *count,
                         int64_t *position) {
    if (scan->next < 0)
        return SCAN_FAILED;
    int n = 0;
    int rc = player_reader_next_run(&scan->reader, bytes, &n);
    if (rc < 0)
        return SCAN_FAILED;
    if (rc == 0)
        return SCAN_END;
    *position = scan->next;
    scan->next += (int64_t)n * PLAYER_FILE_SIZE;
    *count = n;
    return SCAN_RECORD;
}

int player_scan_find(PlayerScan *scan, const NameKey *key, Player *record, int64_t *position) {
    // The first letter, folded, tells most records apart without a call.
    const int first = key->length > 0 ? (unsigned char)key->upper[0] : -1;
    // A run without a match is used up whole. For an empty key first is -1, so the letter test is
    // skipped and name_key_matches decides alone.
    for (;;) {
        const unsigned char *bytes = nullptr;
        int count = 0;
        int64_t at = 0;
        int rc = player_scan_next_run(scan, &bytes, &count, &at);
        if (rc != SCAN_RECORD)
            return rc;
        for (int i = 0; i < count; i++) {
            const unsigned char *field = bytes + (size_t)i * PLAYER_FILE_SIZE;
            if (first >= 0 && key->fold[field[0]] != first)
                continue;
            if (name_key_matches(key, field)) {
                player_decode(field, record);
                *position = at + (int64_t)i * PLAYER_FILE_SIZE;
                give_back(scan, count - 1 - i);   // the next record is the one after this
                return SCAN_RECORD;
            }
        }
    }
}

int64_t player_scan_position(const PlayerScan *scan) {
    return scan->next < 0 ? -1 : scan->next;
}
