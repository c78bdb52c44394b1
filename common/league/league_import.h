// The board's side of a league: the coordinator's day files taken from the inbox and applied
// to the board's market in order, each once.
//
// With market.lck held exclusively (data_lock.h), every candidate (a regular file of the inbox
// or of league/held/ whose name league_day_name_parse reads; other names are not ours and are
// left alone) is read and decoded against the coordinator's key and the league's name, and
// sorted out against the state in market.lgd (league_state.h):
//   - damaged, unsigned or wrongly signed, too large, no regular file, or a name that says
//     another season or day than the content: moved to league/bad/;
//   - another league, an older season, a date not after the last applied day's, a sequence
//     not above its: moved to league/refused/;
//   - a later format version: moved to league/held/ (reported once, when moved), tried again
//     by every import;
//   - the same season and a day at or below the last applied one: a duplicate, removed
//     without a word;
//   - the next day (the state's season and day + 1, day 1 of a later season, or with no
//     state yet the lowest day of the latest season present): applied;
//   - a later day of the state's season: left in the inbox until the missing day comes.
// bad/ and refused/ keep at most LEAGUE_FOLDER_KEEP files, the oldest removed first.
//
// Applying a day: the file is copied to league/days/ (flushed and renamed), then market.dat
// (league_apply_market), market.lgd and the players' rewrite for the day's date go into place
// as one journaled change (daily_step_commit), then the inbox file is removed. A copy killed
// at any instant leaves the day applied whole or not at all, and never applies it twice. A
// change that cannot be made (a full disk) leaves every file as it was, and the import stops.
//
// On a board that seals (activity_seal.h: league.cfg gives key and outbox), the day the board
// leaves is sealed before the change that applies the next one; a seal that cannot be made
// leaves that day unapplied as a full disk does. Once the change is made, and first thing in
// every import, what is sealed and final is sent to the outbox.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/daily_step.h"
#include "common/league/league_config.h"
#include "common/league/league_day.h"

extern const char LEAGUE_DAYS_DIR[];      // "league/days": every applied day file
extern const char LEAGUE_HELD_DIR[];      // "league/held"
extern const char LEAGUE_BAD_DIR[];       // "league/bad"
extern const char LEAGUE_REFUSED_DIR[];   // "league/refused"

// league_day_decode's form; tests put a "newer program" in its place.
typedef int (*LeagueDayDecoder)(const unsigned char *bytes, size_t size,
                                const LeaguePublicKey *coordinator, const char *league,
                                LeagueDay *day);

struct LeagueImportOptions {
    const char *today;                  // the session's date, for a first market
    DailyMarketUpdate first_market;     // makes the first market when there is no market.dat
                                        // (as daily_step, DAILY_FRESH); nullptr: none is made
    int lock_wait_ms;                   // for market.lck
    int budget_ms;                      // no further day is begun once this much time has
                                        // passed since the lock was taken; < 0: no bound
    LeagueDayDecoder decode;            // nullptr: league_day_decode
    void (*notice)();                   // nullptr, or called once before the wait for the
                                        // lock when there is at least one candidate
    void (*report)(const char *line);   // nullptr, or each line for the door log or the
                                        // sysop: "applied day 5 of season 1 (Jan 03 2027)
                                        // from NAME", "held NAME: format version 2", "bad
                                        // NAME: WHY", "refused NAME: WHY", "waiting for day
                                        // 7 of season 1", "NAME not applied: WHY",
                                        // "NAME not checked: WHY", and on a board that
                                        // seals "sealed day 4 of season 1 (N entries, M
                                        // players)", "sent NAME", "NAME not sent: WHY"
};

struct LeagueImportSummary {
    int candidates;   // files seen in the inbox and league/held/
    int applied;
    int held;                 // in league/held/ after the import
    int bad;                  // moved to league/bad/ by this import
    int refused;              // moved to league/refused/ by this import
    int duplicates;           // removed
    int waiting;              // left in the inbox behind a missing day
    int32_t missing_season;   // the day they wait for; 0 when none waits
    int32_t missing_day;
    int fresh;   // 1 when the first market was made (DAILY_FRESH)
};

enum LeagueImportResult {
    LEAGUE_IMPORT_OK = 0,            // every candidate sorted out (some may wait)
    LEAGUE_IMPORT_BUSY = -1,         // the wait for market.lck ran out: nothing done
    LEAGUE_IMPORT_UNREADABLE = -2,   // market.dat not whole, market.lgd damaged, or an
                                     // unfinished change that cannot be finished: nothing done
    LEAGUE_IMPORT_NOT_SAVED = -3,    // a day could not be applied (a full disk): it and the
                                     // days after it left as they were; reported
    LEAGUE_IMPORT_NO_KEY = -4,       // the coordinator's key file could not be read
    LEAGUE_IMPORT_NO_MARKET = -5,    // no market.dat, and first_market is nullptr
    LEAGUE_IMPORT_STOPPED = 1,       // the time budget ran out with days still to apply
};

// Runs the import in the working directory (the game directory). The global `market` is left
// holding market.dat as it stands afterwards. Returns a LeagueImportResult; *summary is
// filled in every case.
int league_import(const LeagueConfig *config, const LeagueImportOptions *options,
                  LeagueImportSummary *summary);

// The number of candidate files in the inbox and league/held/, by their names only, without
// the lock.
int league_import_candidates(const LeagueConfig *config);

// Makes the first market when there is no market.dat, as daily_step does (DAILY_FRESH), with
// market.lck held exclusively; a market.dat that is there is left alone (DAILY_CURRENT),
// whatever its date: a board in a league never moves its market itself. Otherwise
// DAILY_BUSY, DAILY_UNREADABLE, DAILY_NOT_SAVED or DAILY_PLAYERS_NOT_SAVED. Prints nothing.
int league_first_market(const char *today, DailyMarketUpdate update, int wait_ms);
