// marketctl players, top and backup: read-only, under the shared lock.
#include <cstdio>

#include "common/player_block.h"
#include "marketctl/backup.h"
#include "marketctl/commands.h"
#include "marketctl/ctl_lock.h"
#include "marketctl/data_files.h"
#include "marketctl/listing.h"
#include "marketctl/lock_messages.h"

namespace {

void unreadable_message() {
    fprintf(stderr, "marketctl: market.plr could not be read to its end\n");
}

int output_failed() {
    fprintf(stderr, "marketctl: the output could not be written\n");
    return 1;
}

bool put(const std::string &text) {
    return fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// The facts a JSON or HTML listing carries, read with the lock held; text and ANSI listings
// show none, and read nothing more than before.
ListingFacts facts_for(int format) {
    static MarketData market;
    ListingFacts facts;
    facts.made = 0;
    if (format == FORMAT_JSON || format == FORMAT_HTML)
        listing_facts_read(&facts, &market);
    return facts;
}

}   // namespace

// The lines go out as the records are read (and the list stops at the first that cannot be
// written). The shared lock is held for each read of a
// block and let go while its lines are written, so a slow reader of the output (a pager, a
// pipe) never keeps the game from saving; every record is listed whole as it was stored at
// the moment its block was read.
int ctl_players(const CtlOptions &options) {
    static PlayerStream stream;
    static Player record;
    CtlLock lock;
    int taken = ctl_lock_take(&lock, 0, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    if (player_stream_open(&stream) == DATA_FILE_UNREADABLE) {
        ctl_lock_release(&lock);
        unreadable_message();
        return 1;
    }
    ListingFacts facts = facts_for(options.format);
    bool written = put(players_head(options.format, facts));   // no market.plr: an empty list
    const unsigned char *bytes = nullptr;
    int count = 0;
    int64_t first = 0;
    while (written && taken == CTL_LOCK_OK && player_stream_next(&stream, &bytes, &count, &first)) {
        ctl_lock_pause(&lock);
        for (int i = 0; i < count; i++) {
            player_decode(bytes + (size_t)i * PLAYER_FILE_SIZE, &record);
            written = put(players_line(record, first + i, options.format)) && written;
        }
        taken = ctl_lock_resume(&lock, 0, CTL_LOCK_WAIT_MS);
    }
    player_stream_close(&stream);
    ctl_lock_release(&lock);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    if (written && stream.state == DATA_FILE_UNREADABLE) {
        unreadable_message();
        return 1;
    }
    written = written && put(players_tail(stream.count, options.format)) && written;
    if (!written || fflush(stdout) != 0)
        return output_failed();
    return 0;
}

// Ranked with the shared lock held throughout, so the places and the records read again
// agree; the list is written once the lock is let go.
int ctl_top(const CtlOptions &options) {
    CtlLock lock;
    int taken = ctl_lock_take(&lock, 0, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    std::vector<RankedPlayer> ranked;
    int state = rank_players(options.count, &ranked);
    ListingFacts facts = facts_for(options.format);
    ctl_lock_release(&lock);
    if (state == DATA_FILE_UNREADABLE) {
        unreadable_message();
        return 1;
    }
    std::string text = format_top(ranked, options.count, options.format, facts);
    if (!put(text) || fflush(stdout) != 0)
        return output_failed();
    return 0;
}

// One shared lock covers the copying of all the files, so no writer that takes the exclusive lock
// can change one file between two copies.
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
    // Names are printed before the result is judged, so after a failure the user still sees which
    // files did arrive.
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
