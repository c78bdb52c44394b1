// The subcommands of marketctl. Each works on the data files in the working directory,
// prints its report on standard output and its failures on standard error, and returns the
// exit status: 0 ok, 1 problems found, refused or failed.
//
// marketctl is a sysop's tool that runs once and exits, and is written more freely than the
// game, which keeps to fixed records and buffers: std::string and std::vector hold its
// options, reports and listings. It is built like the rest with -fno-exceptions, so nothing
// here can catch a failed allocation: the std::bad_alloc reaches no handler and the program
// aborts (SIGABRT, after the runtime's "terminate called" line).
#pragma once

#include <string>
#include <vector>

enum OutputFormat { FORMAT_TEXT, FORMAT_ANSI, FORMAT_JSON, FORMAT_HTML };

struct CtlOptions {
    bool balance = false;          // repair --balance
    bool players = false;          // reset --players
    bool market = false;           // reset --market
    std::string backup_dir;        // repair, reset: --backup-dir; "" = a new backup-... folder
    std::string target;            // backup DIR, scoreboard DIR
    int format = FORMAT_TEXT;      // players, top
    int count = 10;                // top N
    std::string league_command;    // league COMMAND: "keygen", "init", "add", "publish", ...
    std::string key_name;          // league keygen NAME
    std::vector<std::string>
        league_args;           // league init NAME, add TAG KEY OUTBOX, join NAME TAG KEY INBOX
    std::string league_key;    // league init --key SECRET-KEY
    int league_season = 1;     // league init --season N
    std::string league_date;   // league publish --date "Mmm dd yyyy"; "" today
    bool new_season = false;   // league publish --new-season
    bool initials = false;     // scoreboard --initials
    std::string outbox;        // league join --outbox DIR
};

int ctl_check(const CtlOptions &options);
int ctl_repair(const CtlOptions &options);
int ctl_players(const CtlOptions &options);
int ctl_top(const CtlOptions &options);
int ctl_reset(const CtlOptions &options);
int ctl_backup(const CtlOptions &options);
int ctl_league(const CtlOptions &options);
int ctl_scoreboard(const CtlOptions &options);

// The whole program: arguments, then the subcommand. Returns the exit status (2 for a usage
// error).
int marketctl_main(int argc, char **argv);
