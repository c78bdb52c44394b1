// Sequential block scans of market.plr.
#include "common/player_scan.h"

#include "common/file_access.h"

void player_scan_begin(PlayerScan *scan, int fd) {
    player_reader_init(&scan->reader, fd);
    scan->next = file_tell(fd);
}

int player_scan_next_bytes(PlayerScan *scan, const unsigned char **bytes, int32_t *position) {
    if (scan->next < 0)
        return SCAN_FAILED;
    if (scan->next > INT32_MAX)
        return SCAN_END;
    int rc = player_reader_next_bytes(&scan->reader, bytes);
    if (rc < 0)
        return SCAN_FAILED;
    if (rc == 0)
        return SCAN_END;
    *position = (int32_t)scan->next;
    scan->next += PLAYER_FILE_SIZE;
    return SCAN_RECORD;
}

int player_scan_next(PlayerScan *scan, Player *record, int32_t *position) {
    const unsigned char *bytes = nullptr;
    int rc = player_scan_next_bytes(scan, &bytes, position);
    if (rc == SCAN_RECORD)
        player_decode(bytes, record);
    return rc;
}

int player_scan_find(PlayerScan *scan, const NameKey *key, Player *record, int32_t *position) {
    for (;;) {
        const unsigned char *bytes = nullptr;
        int32_t at = 0;
        int rc = player_scan_next_bytes(scan, &bytes, &at);
        if (rc != SCAN_RECORD)
            return rc;
        if (name_key_matches(key, bytes)) {
            player_decode(bytes, record);
            *position = at;
            return SCAN_RECORD;
        }
    }
}

int32_t player_scan_position(const PlayerScan *scan) {
    return scan->next < 0 || scan->next > INT32_MAX ? -1 : (int32_t)scan->next;
}
