// marketctl reset: a new season, after a backup, only while no session runs.
#include <cstdio>
#include <cstring>

#include "common/default_market.h"
#include "common/market_file.h"
#include "marketctl/available_units.h"
#include "marketctl/backup.h"
#include "marketctl/change.h"
#include "marketctl/commands.h"
#include "marketctl/ctl_lock.h"
#include "marketctl/data_files.h"
#include "marketctl/lock_messages.h"

namespace {

// The built-in companies, dated "Jan 01 1900" (set_default_market) so the next caller's
// daily step moves them and stamps today; the available units of each kind are what the
// players who stay do not hold.
void fresh_market(const std::vector<Player> &kept, Market *out) {
    // The built-in companies are set up in the global market and copied from there, so the unit
    // counts are then adjusted in the caller's image only.
    set_default_market();
    *out = market;
    static HeldUnits units;
    // With an empty list nothing is held and every unit becomes available. If a player who stays
    // holds 30 of 2000000 common shares, 1999970 are available.
    held_units(kept, &units);
    set_available_from_holdings(out, units, 0);
}

// Does the reset itself and returns the exit status; the caller holds both locks throughout. The
// order matters: back up, finish any change in the journal, read the files, then commit. A failure
// before the commit returns 1 without emptying or renewing anything.
int reset_locked(const CtlOptions &options, bool players, bool fresh) {
    std::vector<std::string> report;
    std::string dir = options.backup_dir;
    // A folder named by the user is taken as it is; only an empty name leads to a new one being
    // made.
    if (dir.empty() && backup_new_dir(&dir) != 0) {
        fprintf(stderr, "marketctl: no backup folder could be made here; nothing changed\n");
        return 1;
    }
    std::vector<std::string> copied;
    std::string error;
    // Made before the journal is finished, so the backup shows the files as they were found, along
    // with any change still waiting.
    if (backup_files(dir, &copied, &error) != 0) {
        fprintf(stderr, "marketctl: backup failed (%s); nothing changed\n", error.c_str());
        return 1;
    }
    std::string names;
    for (const std::string &n : copied)
        names += " " + n;
    printf("Backup in %s/:%s\n", dir.c_str(), names.empty() ? " (no files yet)" : names.c_str());
    // Has to come before the files are read, or the reset would work from data that lacks the
    // pending change.
    if (finish_journal(&report) != 0) {
        for (const std::string &line : report)
            fprintf(stderr, "marketctl: %s\n", line.c_str());
        return 1;
    }
    for (const std::string &line : report)
        printf("%s\n", line.c_str());

    static MarketData before;
    static PlayerData stored;
    market_data_read(&before);
    player_data_read(&stored);
    // market.dat must be readable in every case. An unreadable market.plr stops the reset only
    // when the players stay, because their holdings are then needed to work out the available
    // units.
    if (before.state == DATA_FILE_UNREADABLE || (!players && stored.state == DATA_FILE_UNREADABLE)) {
        fprintf(stderr, "marketctl: %s could not be read; nothing changed (try 'marketctl check')\n",
                before.state == DATA_FILE_UNREADABLE ? "market.dat" : "market.plr");
        return 1;
    }
    static std::vector<Player> none;
    // A reference, so a long list of players is not copied; it stays valid because both lists are
    // static.
    const std::vector<Player> &kept = players ? none : stored.records;
    static Market image;
    // Stays null when only the players go and market.dat is not whole at its exact size. The
    // commit then gets no new market, and no line about market.dat is printed.
    const Market *new_market = nullptr;
    if (fresh) {
        fresh_market(kept, &image);
        new_market = &image;
    } else if (before.state == DATA_FILE_WHOLE && before.have == MARKET_FILE_SIZE) {
        // The players go, and with them every unit they held: all of each kind is available.
        image = before.image;
        for (int c = 0; c < COMPANY_COUNT; c++)
            for (int k = 0; k < KIND_COUNT; k++)
                image.companies[c].available[k] = image.companies[c].total[k];
        new_market = &image;
    }
    // Both changes go into one commit. For the players, a pointer to the empty list empties the
    // file, while null means that they stay.
    if (commit_files(before, new_market, players ? &none : nullptr, &error) != 0) {
        fprintf(stderr, "marketctl: reset failed: %s\n", error.c_str());
        return 1;
    }
    if (players)
        printf("market.plr: emptied (%zu players gone)\n", stored.records.size());
    if (fresh)
        printf("market.dat: the built-in companies, moved and dated by the next caller's daily step\n");
    else if (new_market != nullptr)
        printf("market.dat: kept, every unit available again\n");
    return 0;
}

}   // namespace

int ctl_reset(const CtlOptions &options) {
    // Naming neither part means both. With only players set, fresh is false; with only market set,
    // players is false; with both set, both are true.
    bool players = options.players || !options.market;
    bool fresh = options.market || !options.players;
    CtlLock presence;
    // Taken before the data lock and kept until the files are written, since a running session is
    // a reason to refuse, not to wait. The three failures get their own messages because "busy"
    // and "cannot be told" call for different action.
    int rc = ctl_presence_take(&presence);
    if (rc == CTL_LOCK_BUSY) {
        fprintf(stderr, "marketctl: a session is running (it holds market.use): reset refused, "
                        "nothing changed\n");
        return 1;
    }
    if (rc == CTL_LOCK_UNTOLD) {
        fprintf(stderr, "marketctl: this file system offers no record locks on market.use, so "
                        "nobody can tell whether sessions run: reset refused, nothing changed\n");
        return 1;
    }
    if (rc != CTL_LOCK_OK) {
        fprintf(stderr, "marketctl: market.use could not be opened or locked here: reset refused\n");
        return 1;
    }
    CtlLock lock;
    // The 1 asks for the exclusive lock, where the commands that only read pass 0. If it cannot be
    // had in time, the presence lock is let go before returning.
    int taken = ctl_lock_take(&lock, 1, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        ctl_lock_release(&presence);
        return 1;
    }
    int status = reset_locked(options, players, fresh);
    ctl_lock_release(&lock);
    ctl_lock_release(&presence);
    return status;
}
