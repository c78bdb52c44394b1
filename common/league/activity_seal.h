// The seal: a board's activity files (activity_file.h), made as it applies each league day
// and sent to the coordinator through the outbox.
//
// Sealing is on only on a board whose league.cfg gives both `key` (the board's secret key)
// and `outbox`; without them market.act is kept as ever and nothing is sealed or sent.
//
// With market.lck held, right before the journaled change that applies a new day, the board
// seals the day it is leaving (market.lgd's season, day, sequence and date) into
// league/sealed/: every entry of market.act after the last sealed file's, market.plr's whole
// records and market.dat's available counts. Before its first day (no market.lgd of this
// league yet) it seals the baseline: the season of the day about to be applied, that day - 1,
// sequence 0, market.dat's date. The newest sealed file before the one being made says where
// its entries begin (its first serial + its entry count; with none, serial 1). A seal whose
// day was then not applied (a kill, a full disk) is made again, maybe with more entries, by
// the next import, over the same name.
//
// Once the day's change has committed (market.lgd names a later day than the file's), the
// sealed file is final: it is copied into the outbox under a '.' name, flushed and renamed
// (the mailer sends only whole files), then moved into league/sealed/sent/. A kill between
// the two sends it again the next time, which the coordinator drops as a duplicate. Every
// import first sends what is final and not yet sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/league/league_config.h"
#include "common/league/league_state.h"
#include "common/records.h"

extern const char ACTIVITY_SEALED_DIR[];   // "league/sealed"
extern const char ACTIVITY_SENT_DIR[];     // "league/sealed/sent"

// 1 when the board seals its days; else 0 and *why says why not ("no key in league.cfg",
// "no outbox in league.cfg", or both).
int activity_sealing_on(const LeagueConfig *config, const char **why);

// What is wrong with the board's key file, for a LeagueKeyResult of league_read_secret_key
// other than LEAGUE_KEY_OK: "is missing", "may be read by others than its owner", "is not a
// league secret key file", "cannot be read".
const char *activity_key_problem(int key_result);

// What a seal wrote.
struct ActivitySealed {
    int32_t season;
    int32_t day;
    int64_t entries;
    int64_t records;
    int baseline;   // 1 for the board's first file
};

// With market.lck held and sealing on: seals the day the board leaves for day
// (next_season, next_day). state is market.lgd of this league, or nullptr when it has none
// yet (the baseline); market_bytes is market.dat as it stands. 0 and *sealed filled, or -1
// and why (`why_size` bytes) says what failed, with nothing sealed: the day must then not be
// applied.
int activity_seal(const LeagueConfig *config, const LeagueState *state, int32_t next_season,
                  int32_t next_day, const unsigned char market_bytes[MARKET_FILE_SIZE],
                  ActivitySealed *sealed, char *why, size_t why_size);

// With market.lck held and sealing on: every sealed file that is final against state (its
// day before state's) and not yet sent goes to the outbox, oldest first, and is marked sent.
// Each file gives `report` one line: "sent NAME", or "NAME not sent: WHY" (the rest then
// wait for the next import). The number sent, or -1 when one could not be.
int activity_send_final(const LeagueConfig *config, const LeagueState *state,
                        void (*report)(const char *line));

// The board's sealing as `marketctl league status` shows it: the last sealed day (season
// and day; 0 and 0 for none; baseline 1 when it is the baseline) and the files waiting to be
// sent (sealed, not yet sent, whether final or not). 0, or -1 when league/sealed/ is there
// but cannot be read.
struct ActivitySealStatus {
    int32_t last_season;
    int32_t last_day;
    int last_baseline;
    int waiting;
};
int activity_seal_status(const LeagueConfig *config, ActivitySealStatus *status);
