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
    std::vector<int> records;   // indexes into the records, file order
    int keep;                   // the one played last (latest last_played, then time of
                                // day booked, then the later in the file)
};

// One offered kind whose units do not add up: available + held + short shares != total.
struct Imbalance {
    int company;
    int kind;
    int64_t total, available, held, short_shares;
    int32_t wanted;             // total - held - short shares, never below zero
};

struct Inspection {
    int journal;                          // JournalState of market.jnl
    MarketData market;
    PlayerData players;
    std::vector<DuplicateName> duplicates;
    std::vector<Imbalance> imbalances;    // only with a whole market.dat
    std::vector<Finding> findings;        // in the order check prints them
    int problems;                         // findings with problem set
};

// Reads both files in the working directory (market.lck held) and looks at everything check
// reports, against the date `today` ("%b %d %Y"). With an unfinished change in the journal
// the data files are not looked at: they may be between its halves.
void inspect_files(Inspection *in, const char *today);

// The name of a kind for reports: "options", "common", "preferred", "bonds".
const char *kind_name(int kind);

// "IGM common", for reports.
std::string kind_label(const Market &image, int company, int kind);

// "record 3 (ANNE ARBOR)" for reports, counted from 1; the name as UTF-8.
std::string record_label(const std::vector<Player> &records, int index);

// The imbalances of a market against the holdings of the records.
std::vector<Imbalance> find_imbalances(const Market &image, const std::vector<Player> &records);
