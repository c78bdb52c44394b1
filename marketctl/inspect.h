// What `check` finds in the data files, and what `repair` works from.
#pragma once

#include <string>
#include <vector>

#include "marketctl/data_files.h"

struct Finding {
    bool problem;        // counts towards check's exit status; else a plain note
    std::string text;    // one line, no line end
};

// Records of one name (players compare names without case and trailing blanks).
struct DuplicateName {
    std::vector<int64_t> records;   // record numbers in market.plr from 0, file order
    std::vector<Player> stored;     // those records, in the same order
    int64_t keep;                   // the one played last (latest last_played, then time of
                                    // day booked, then the later in the file)
};

// One offered kind whose units do not add up: available + held + short shares != total.
struct Imbalance {
    int company;
    int kind;
    int64_t total, available, held, short_shares;
    int32_t wanted;             // total - held - short shares, never below zero
};

// What one pass over market.plr finds; the records themselves are not kept.
struct PlayerFacts {
    int state;         // DataFileState
    int64_t size;      // bytes on file
    int64_t count;     // whole records
    int64_t partial;   // bytes of a record cut short at the end
    HeldUnits held;    // by all the whole records
};

struct Inspection {
    int journal;                          // JournalState of market.jnl
    MarketData market;
    PlayerFacts players;
    std::vector<DuplicateName> duplicates;   // in the order their second records come
    std::vector<Imbalance> imbalances;    // only with a whole market.dat
    std::vector<Finding> findings;        // in the order check prints them
    int problems;                         // findings with problem set
};

// Reads both files in the working directory (market.lck held) and looks at everything check
// reports, against the date `today` ("%b %d %Y"). With an unfinished change in the journal
// the data files are not looked at: they may be between its halves. market.plr is read a
// block at a time, once, and a second time only when a name may be stored twice.
void inspect_files(Inspection *in, const char *today);

// The name of a kind for reports: "options", "common", "preferred", "bonds".
const char *kind_name(int kind);

// "IGM common", for reports.
std::string kind_label(const Market &image, int company, int kind);

// "record 3 (ANNE ARBOR)" for reports: record `index` (from 0) counted from 1; the name as
// UTF-8.
std::string record_label(int64_t index, const Player &record);

// The imbalances of a market against the units the players hold.
std::vector<Imbalance> find_imbalances(const Market &image, const HeldUnits &units);
