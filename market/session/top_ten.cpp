// The top-ten bulletin: the richest players of market.plr, for the board to show.
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "common/control_bytes.h"
#include "common/data_lock.h"
#include "common/file_access.h"
#include "common/patient_open.h"
#include "common/player_block.h"
#include "common/player_file.h"
#include "common/player_scan.h"
#include "common/ranking.h"
#include "market/screens/error_log.h"
#include "market/session/bulletin_target.h"
#include "market/session/config.h"
#include "market/session/session_end.h"

// Ranks the players by net worth in one pass over the player file and writes the leaders out as a
// text bulletin. The table holds only worths and byte offsets, so names are fetched afterwards by
// seeking back through the same open descriptor. The table has to be cleared before the scan, and
// the bulletin is opened only once the scan has reached its end.
void top_ten_clear(TopTen *table) {
    ranking_clear(table->net_worth, table->position, TOP_TEN_SLOTS);
}

void top_ten_offer(TopTen *table, int32_t net_worth, int64_t position) {
    ranking_offer(table->net_worth, table->position, 10, net_worth, position);
}

// Only the net worth of each record is looked at, straight from its file bytes.
int top_ten_rank(int fd, TopTen *table) {
    static PlayerScan scan;
    player_scan_begin(&scan, fd);
    const unsigned char *bytes = nullptr;
    int count = 0;
    int64_t position;
    int result;
    while ((result = player_scan_next_run(&scan, &bytes, &count, &position)) == SCAN_RECORD) {
        for (int i = 0; i < count; i++) {
            int32_t worth = player_bytes_net_worth(bytes + (size_t)i * PLAYER_FILE_SIZE);
            if (worth > table->net_worth[9])
                top_ten_offer(table, worth, position + (int64_t)i * PLAYER_FILE_SIZE);
        }
    }
    return result == SCAN_END ? 0 : -1;
}

namespace {

void bulletin_write(FILE *out, int players_fd, const TopTen *table) {
    std::fputs("\n", out);
    std::fputs("\n", out);
    std::fputs("         T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E\n", out);
    std::fputs("                        T O P   1 0   T Y C O O N S\n", out);
    std::fputs("\n", out);
    std::fputs("\n", out);
    time_t now = time(nullptr);
    char stamp[32];
    struct tm local;
    if (localtime_r(&now, &local) == nullptr || asctime_r(&local, stamp) == nullptr)
        stamp[0] = '\0';
    std::fprintf(out, "                  Last updated: %s", stamp);
    std::fputs("\n", out);
    std::fputs("                Player Name                   Net Worth  \n", out);
    std::fputs("     -----------------------------------------------------------------\n", out);
    static Player record;
    char name[NAME_SIZE];
    for (int i = 0; i < 10; i++) {
        if (table->net_worth[i] == -1)
            continue;
        if (lseek(players_fd, table->position[i], SEEK_SET) == table->position[i] &&
            read_player(players_fd, &record) == PLAYER_FILE_SIZE) {
            // Every caller of the board reads the bulletin: a name's control bytes must not
            // ring or drive their terminals.
            std::fprintf(out, "       %s", blank_control_bytes(name, record.name, NAME_SIZE));
            std::fprintf(out, "        %8ld", (long)record.net_worth);
        }
        std::fputs("\n", out);
    }
}

}   // namespace

int write_top_ten_bulletin() {
    TopTen table;
    top_ten_clear(&table);
    FileHandle players;
    file_init(&players, "market.plr");
    // Other nodes ending at the same moment hold these files for a moment each: wait for
    // them as a save waits, rather than give the bulletin up.
    if (file_open_waiting(&players, FILE_READ, 1, 1, DATA_LOCK_SAVE_WAIT_MS) != 0)
        return -1;
    int rc = -1;
    if (top_ten_rank(players.fd, &table) != 0) {
        // The records after the failed read are unknown: the last whole bulletin stays.
        log_error("Error - Can't read player file (market.plr).\n");
    } else if (config.bulletin_file[0] != '\0' && !bulletin_target_allowed(config.bulletin_file)) {
        log_error("Error - Bulletin file (%s) is a file of the game, not written.\n",
                  config.bulletin_file);
    } else if (config.bulletin_file[0] != '\0') {
        FileHandle bulletin;
        file_init(&bulletin, config.bulletin_file);
        if (file_open_waiting(&bulletin, FILE_REWRITE, 0, 1, DATA_LOCK_SAVE_WAIT_MS) == 0) {
            bulletin_write(bulletin.stream, players.fd, &table);
            rc = (std::fflush(bulletin.stream) == 0 && !std::ferror(bulletin.stream)) ? 0 : -1;
            file_close(&bulletin);
        }
        if (rc != 0)
            log_error("Error - Can't write bulletin file (%s).\n", config.bulletin_file);
    }
    file_close(&players);
    return rc;
}
