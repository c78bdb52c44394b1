// marketctl league, the coordinator's side: init, add, publish, status and check in the
// coordinator's folder (the working directory). Each prints its report on standard output,
// its refusals and failures as one line each on standard error, and returns the exit
// status: 0 ok, 1 refused or failed.
//
// Every command that changes the folder holds league.lck there exclusively for its whole
// run, so two runs (a cron job and the sysop) never interleave.
#pragma once

#include <cstdint>
#include <string>

#include "common/league/league_keys.h"
#include "marketctl/league_roster.h"

constexpr const char COORDINATOR_LOCK[] = "league.lck";

// roster.cfg (refused when it is there), days/, sent/, inbox/, activity/ (with bad/ and
// refused/) and ranking/ for a new league. The secret key
// must read as one that only its owner may use.
int coordinator_init(const std::string &league, const std::string &key, int32_t season);

// A board line in roster.cfg; the board gets the season's days from the current one on.
int coordinator_add(const std::string &tag, const std::string &public_key,
                    const std::string &outbox);

// One league day (see league_publish.cpp): `date` "" is today; `seed` seeds rand() for the
// market's move.
int coordinator_publish(const std::string &date, bool new_season, unsigned seed);

// The league, its season, the last published day and each board's last day sent, its last
// accepted activity and its verified and unverified players.
int coordinator_status();

// marketctl league top: the `count` best verified players, then the unverified, in `format`
// (an OutputFormat).
int coordinator_top(int count, int format);

// Every link the coordinator needs: "league check: ok", or one line per failing one.
int coordinator_check();

// --- shared by the commands

// Takes league.lck exclusively, waiting for a run that holds it. Its descriptor, or -1
// (*error says why). Closing it lets go.
int coordinator_lock(std::string *error);

// Reads the secret key at path: "" when read, else what is wrong ("key PATH is missing").
// The key is to be wiped with league_forget_secret_key after use.
std::string coordinator_key_problem(const std::string &path, LeagueSecretKey *key);

// What keeps the coordinator from writing into the board's outbox, "" when nothing does
// ("outbox PATH is missing", "... is not a folder", "... is not writable").
std::string coordinator_outbox_problem(const RosterBoard &board);

// The roster of the working directory, or "" when it reads (*error otherwise, one line).
int coordinator_roster(Roster *roster, std::string *error);

// The roster and the public half of its key, for the commands that only read. 0, or -1 with
// the fault said on standard error after "marketctl: league COMMAND: ".
int coordinator_open_for_reading(const char *command, Roster *roster, LeaguePublicKey *coordinator);
