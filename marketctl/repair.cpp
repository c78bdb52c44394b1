// marketctl repair: what check finds that has one sound answer, each change reported, after
// a backup of the files.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/dates.h"
#include "common/default_market.h"
#include "common/journal.h"
#include "common/market_file.h"
#include "common/player_update.h"
#include "marketctl/available_units.h"
#include "marketctl/backup.h"
#include "marketctl/change.h"
#include "marketctl/commands.h"
#include "marketctl/ctl_lock.h"
#include "marketctl/inspect.h"
#include "marketctl/lock_messages.h"
#include "marketctl/text_escape.h"

// The backup, made once, before the first change.
struct Backup {
    const CtlOptions *options;
    std::string dir;       // "" until made
};

namespace {

// Returns 0 when a backup exists, made now or by an earlier call, and -1 after printing why there
// is none. ctl_repair calls it before finishing a journal and again before committing. If both
// happen in one run, the second call does nothing, so the backup keeps the files as they were
// before the journal was finished.
int backup_once(Backup *backup) {
    if (!backup->dir.empty())
        return 0;
    std::string dir = backup->options->backup_dir;
    if (dir.empty() && backup_new_dir(&dir) != 0) {
        fprintf(stderr, "marketctl: no backup folder could be made here; nothing changed\n");
        return -1;
    }
    std::vector<std::string> copied;
    std::string error;
    if (backup_files(dir, &copied, &error) != 0) {
        fprintf(stderr, "marketctl: backup failed (%s); nothing changed\n", error.c_str());
        return -1;
    }
    std::string names;
    for (const std::string &n : copied)
        names += " " + n;
    printf("Backup in %s/:%s\n", dir.c_str(), names.empty() ? " (no files yet)" : names.c_str());
    // Set only once the copy has succeeded, because a non-empty dir is what marks the backup as
    // made.
    backup->dir = dir;
    return 0;
}

// A cut-short market.dat made whole: the header and the companies that arrived whole are
// kept, every other company gets its built-in values with its available units set from the
// players' holdings. Without a whole header the market is dated today, so no daily step
// runs on a guessed date.
void rebuild_market(const MarketData &data, const HeldUnits &units, Market *out,
                    std::vector<std::string> *report) {
    static unsigned char bytes[MARKET_FILE_SIZE];
    // The built-in values pass through the global market, so whatever it held before this call is
    // replaced. Encoding them first gives a full-length image, and the parts that arrived whole
    // are then laid over it.
    set_default_market();
    market_encode(&market, bytes);
    int kept = 0;
    if (data.have >= MARKET_HEADER_SIZE)
        std::memcpy(bytes, data.bytes, MARKET_HEADER_SIZE);
    for (int c = 0; c < COMPANY_COUNT; c++) {
        int at = MARKET_HEADER_SIZE + c * COMPANY_FILE_SIZE;
        // A company counts only if its last byte arrived. With a header of H bytes and companies
        // of S bytes, a file of H + 2*S + 5 bytes keeps companies 0 and 1 and ignores the 5 stray
        // bytes. A file shorter than the header keeps none.
        if (at + COMPANY_FILE_SIZE <= data.have) {
            std::memcpy(bytes + at, data.bytes + at, COMPANY_FILE_SIZE);
            kept++;
        }
    }
    market_decode(bytes, out);
    if (data.have < MARKET_HEADER_SIZE) {
        char today[DATE_SIZE];
        std::memcpy(out->last_update, today_string(today), DATE_SIZE);
    }
    // The companies kept are always the first ones in the file, so kept is both their count and
    // the index of the first company holding built-in values.
    set_available_from_holdings(out, units, kept);
    char line[200];
    snprintf(line, sizeof line,
             "market.dat: made whole from %d bytes: %d companies kept, %d given their built-in "
             "values%s",
             data.have, kept, COMPANY_COUNT - kept,
             data.have < MARKET_HEADER_SIZE ? ", dated today" : "");
    report->push_back(line);
}

}   // namespace

// What market.plr becomes: its own records less the dropped ones, and what stays held.
struct PlayersPlan {
    bool rewrite;                   // market.plr is written anew
    std::vector<int64_t> dropped;   // record numbers from 0, in file order
    HeldUnits kept;                 // the units the records that stay hold
};

namespace {

// The dropped records' units go back to the market: what they held, and their short shares
// to the common units.
void drop_duplicates(const Inspection &in, PlayersPlan *plan, ReturnedUnits *returned,
                     std::vector<std::string> *report) {
    for (const DuplicateName &d : in.duplicates)
        for (size_t r = 0; r < d.records.size(); r++) {
            // keep is a record number in the file, not an index into d.records. Messages add 1 to
            // it, so record 4 is shown as 5.
            if (d.records[r] == d.keep)
                continue;
            plan->dropped.push_back(d.records[r]);
            report->push_back("market.plr: " + record_label(d.records[r], d.stored[r]) +
                              " dropped: the name is kept in record " + std::to_string(d.keep + 1) +
                              ", played last");
            // Takes the record's units out of plan->kept, which must therefore start as the
            // holdings of all records; plan_repair sets it so before calling.
            held_units_add(&plan->kept, d.stored[r], -1);
        }
    // Duplicates come grouped by name, so the numbers can be out of order: records 0 and 5 keeping
    // 0, then 2 and 3 keeping 3, give 5, 2. Sorting restores the file order that PlayersPlan
    // promises.
    std::sort(plan->dropped.begin(), plan->dropped.end());
    const HeldUnits &all = in.players.held;
    // What goes back is the difference between all holdings and those that stay. If common units
    // fall from 500 to 300 and short shares from 40 to 10, then 200 + 30 = 230 common units
    // return. Other kinds return only the difference in units held.
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            returned->units[c][k] = all.held[c][k] - plan->kept.held[c][k] +
                                    (k == COMMON ? all.short_shares[c] - plan->kept.short_shares[c]
                                                 : 0);
}

// The changes, worked out and reported; *image set to what market.dat becomes (nullptr: it
// stays), *players to what market.plr becomes. 1 when anything changes.
int plan_repair(const Inspection &in, const CtlOptions &options, Market *next, PlayersPlan *players,
                const Market **image, std::vector<std::string> *report) {
    *image = nullptr;
    const MarketData &m = in.market;
    const PlayerFacts &p = in.players;
    bool players_readable = p.state == DATA_FILE_WHOLE;
    players->rewrite = false;
    players->dropped.clear();
    players->kept = p.held;
    ReturnedUnits returned;
    std::memset(&returned, 0, sizeof returned);
    if (players_readable) {
        if (p.partial > 0) {
            report->push_back("market.plr: the partial record of " + std::to_string(p.partial) +
                              " bytes at the end cut off");
            players->rewrite = true;
        }
        if (!in.duplicates.empty()) {
            drop_duplicates(in, players, &returned, report);
            players->rewrite = true;
        }
    }
    // DATA_FILE_WHOLE does not mean full length, since a market in that state can still be shorter
    // than MARKET_FILE_SIZE and is rebuilt below. If either file is in another state, *image stays
    // nullptr and only the players' changes can go ahead.
    bool market_known = m.state == DATA_FILE_WHOLE && players_readable;
    if (!market_known)
        return players->rewrite;
    if (m.have < MARKET_FILE_SIZE) {
        rebuild_market(m, players->kept, next, report);
        *image = next;
    } else {
        *next = m.image;
    }
    if (players->rewrite && !in.duplicates.empty()) {
        Market before = *next;
        return_units(next, &returned);
        // Compared with a copy because returning the units may change nothing, for example when
        // the dropped records held none. Then nothing is reported and this step does not cause
        // market.dat to be written.
        if (std::memcmp(&before, next, sizeof before) != 0) {
            report->push_back("market.dat: the dropped records' holdings go back to the "
                              "companies' available units");
            *image = next;
        }
    }
    // Runs last, on *next, so imbalances are measured after any rebuild and returned units and
    // against the records that stay.
    if (options.balance) {
        for (const Imbalance &b : find_imbalances(*next, players->kept)) {
            report->push_back("market.dat: " + kind_label(*next, b.company, b.kind) +
                              ": available " + std::to_string(b.available) + " set to " +
                              std::to_string(b.wanted));
            next->companies[b.company].available[b.kind] = b.wanted;
            *image = next;
        }
    }
    return *image != nullptr || players->rewrite;
}

}   // namespace

// Holds the lock from before the first read until after the closing inspection. Returns 1 if the
// lock, the backup, the journal or the commit fails, and 0 otherwise, even when problems remain
// that repair leaves alone.
int ctl_repair(const CtlOptions &options) {
    CtlLock lock;
    int taken = ctl_lock_take(&lock, 1, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    Backup backup = {&options, ""};
    std::vector<std::string> report;
    int status = 0;
    int journal = journal_state();
    // A pending journal is finished before the inspection, so the plan is made from the files as
    // the journal leaves them. It writes to the files, so the backup comes first. An unreadable
    // journal is not acted on here.
    if (journal != JOURNAL_EMPTY && journal != JOURNAL_UNREADABLE) {
        if (backup_once(&backup) != 0)
            status = 1;
        else if (finish_journal(&report) != 0)
            status = 1;
    }
    static Inspection in;
    static Market next;
    static PlayersPlan players;
    char today[DATE_SIZE];
    today_string(today);
    if (status == 0) {
        inspect_files(&in, today);
        const Market *image = nullptr;
        // Kept apart from report until the commit succeeds, so a failed commit never lists planned
        // changes as done.
        std::vector<std::string> planned;
        if (plan_repair(in, options, &next, &players, &image, &planned)) {
            std::string error;
            if (backup_once(&backup) != 0) {
                status = 1;
            } else if (commit_files_dropping(in.market, image, players.rewrite, players.dropped,
                                             &error) != 0) {
                fprintf(stderr, "marketctl: repair failed: %s\n", error.c_str());
                status = 1;
            } else {
                report.insert(report.end(), planned.begin(), planned.end());
            }
        }
    }
    // Printed on failure too, since a journal may have been finished before a later step failed.
    for (const std::string &line : report)
        printf("%s\n", line.c_str());
    if (status == 0) {
        if (report.empty())
            printf("Nothing to repair.\n");
        // Inspects again because the first findings describe the files before the commit. What is
        // listed is what still stands after it.
        inspect_files(&in, today);
        if (in.problems > 0) {
            printf("Left as they are:\n");
            for (const Finding &f : in.findings)
                if (f.problem)
                    printf("  %s\n", f.text.c_str());
            if (!in.imbalances.empty() && !options.balance)
                printf("('marketctl repair --balance' sets the available units from the holdings.)\n");
        }
    }
    ctl_lock_release(&lock);
    return status;
}
