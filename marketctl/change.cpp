#include "marketctl/change.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/journal.h"
#include "common/market_file.h"
#include "common/player_block.h"

int finish_journal(std::vector<std::string> *report) {
    int state = journal_state();
    if (state == JOURNAL_EMPTY)
        return 0;
    if (state == JOURNAL_UNREADABLE) {
        report->push_back("market.jnl: not a regular file, or it could not be read: left as it is");
        return -1;
    }
    if (journal_finish() != 0) {
        report->push_back("market.jnl: the unfinished change could not be applied: it stays");
        return -1;
    }
    report->push_back(state == JOURNAL_WHOLE
                          ? "market.jnl: the unfinished change was whole and has been applied"
                          : "market.jnl: the unfinished change was not whole and has been thrown "
                            "away (the files were never touched)");
    return 0;
}

namespace {

// The records into market.tmp, flushed. 0 with *size set, or -1.
int write_rewrite(const std::vector<Player> &records, int64_t *size) {
    static PlayerBlockWriter writer;
    int fd;
    do {
        fd = open("market.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    player_writer_init(&writer, fd);
    int rc = 0;
    for (const Player &p : records)
        if (player_writer_put(&writer, &p) != 0)
            rc = -1;
    if (player_writer_flush(&writer) != 0 || fsync(fd) != 0)
        rc = -1;
    if (close(fd) != 0)
        rc = -1;
    if (rc != 0)
        unlink("market.tmp");
    *size = (int64_t)records.size() * PLAYER_FILE_SIZE;
    return rc;
}

}   // namespace

int commit_files(const MarketData &before, const Market *image, const std::vector<Player> *records,
                 std::string *error) {
    static unsigned char after[MARKET_FILE_SIZE];
    JournalChange change;
    journal_change_init(&change);
    if (image != nullptr) {
        market_encode(image, after);
        journal_add(&change, JOURNAL_MARKET, 0, after, MARKET_FILE_SIZE, before.bytes,
                    before.state == DATA_FILE_MISSING ? JOURNAL_NO_FILE : before.have);
    }
    if (records != nullptr && write_rewrite(*records, &change.players_rewrite_size) != 0) {
        *error = "market.tmp could not be written";
        return -1;
    }
    if (change.count == 0 && change.players_rewrite_size < 0)
        return 0;
    int rc = journal_commit(&change);
    if (rc == JOURNAL_LEFT_OVER)
        (void)journal_finish();   // the lock is still ours: finish it now rather than later
    if (rc == JOURNAL_NOT_MADE) {
        if (records != nullptr)
            unlink("market.tmp");
        *error = "the change could not be written (nothing changed)";
        return -1;
    }
    return 0;
}
