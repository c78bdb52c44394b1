// marketctl players, top and backup: read-only, under the shared lock.
#include <cstdio>

#include "marketctl/backup.h"
#include "marketctl/commands.h"
#include "marketctl/ctl_lock.h"
#include "marketctl/data_files.h"
#include "marketctl/listing.h"
#include "marketctl/lock_messages.h"

namespace {

// The records of market.plr under the shared lock. 0, or 1 after printing why not.
int read_records(std::vector<Player> *records) {
    CtlLock lock;
    int taken = ctl_lock_take(&lock, 0, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    static PlayerData players;
    int state = player_data_read(&players);
    ctl_lock_release(&lock);
    if (state == DATA_FILE_UNREADABLE) {
        fprintf(stderr, "marketctl: market.plr could not be read to its end\n");
        return 1;
    }
    *records = players.records;   // none when there is no market.plr
    return 0;
}

int put_out(const std::string &text) {
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        fprintf(stderr, "marketctl: the output could not be written\n");
        return 1;
    }
    return 0;
}

}   // namespace

int ctl_players(const CtlOptions &options) {
    std::vector<Player> records;
    if (read_records(&records) != 0)
        return 1;
    return put_out(format_players(records, options.format));
}

int ctl_top(const CtlOptions &options) {
    std::vector<Player> records;
    if (read_records(&records) != 0)
        return 1;
    return put_out(format_top(records, rank_records(records, options.count), options.count,
                              options.format));
}

int ctl_backup(const CtlOptions &options) {
    CtlLock lock;
    int taken = ctl_lock_take(&lock, 0, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    std::vector<std::string> copied;
    std::string error;
    int rc = backup_files(options.target, &copied, &error);
    ctl_lock_release(&lock);
    for (const std::string &name : copied)
        printf("%s copied to %s/\n", name.c_str(), options.target.c_str());
    if (rc != 0) {
        fprintf(stderr, "marketctl: backup failed: %s\n", error.c_str());
        return 1;
    }
    if (copied.empty())
        printf("No data files here yet: nothing copied.\n");
    return 0;
}
