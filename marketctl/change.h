// The tool's changes of the data files, made as the game makes its own: through the journal
// (journal.h), with market.lck held exclusively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "marketctl/data_files.h"

// Finishes a change a killed copy left in market.jnl, and adds a line to *report saying
// whether it was whole and applied or not whole and thrown away (nothing when the journal is
// empty). 0 when nothing is left unfinished; -1 when the journal could not be read or
// applied (it stays, and a line says so).
int finish_journal(std::vector<std::string> *report);

// Replaces the data files as one change. `image`, when not null, becomes market.dat (written
// whole over the bytes of `before`, or a new file when there was none); `records`, when not
// null, become market.plr: written in full to market.tmp, flushed, and renamed over
// market.plr by the journal as the daily step does. 0 when made (or, after a failure that
// could not be taken back, left in the journal for the next copy to finish); -1 when nothing
// changed, with *error saying why.
int commit_files(const MarketData &before, const Market *image, const std::vector<Player> *records,
                 std::string *error);

// As commit_files, but when `rewrite` is set market.plr becomes its own whole records in
// file order less those numbered (from 0) in `dropped`, copied a block at a time: a partial
// record at its end is left out. Used with the lock held since the records were counted.
int commit_files_dropping(const MarketData &before, const Market *image, bool rewrite,
                          const std::vector<int64_t> &dropped, std::string *error);
