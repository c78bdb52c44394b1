// The command line of market: the board's positional form NODE DIRECTORY [HANDLE] (none:
// the sysop at the console) and options in the GNU long form, before, after or among the
// positional arguments ("--name VALUE" or "--name=VALUE"; an unambiguous beginning of a
// name is enough; "--" ends the options). An argument such as "-1" is a positional one (an
// invalid handle some boards pass), never an option.
#pragma once

#include <cstdio>

// Character sets of the connection, numbered as the door library's are.
enum MarketCharset {
    MARKET_CHARSET_DEFAULT = -1,   // not given: the door library's own choice
    MARKET_CHARSET_CP437   = 0,
    MARKET_CHARSET_UTF8    = 1,
    MARKET_CHARSET_AUTO    = 2,
};

constexpr int MARKET_POSITIONAL_MAX = 3;        // NODE DIRECTORY HANDLE; later ones are ignored
constexpr int MARKET_IDLE_DEFAULT   = 200;      // seconds
constexpr int MARKET_IDLE_MAX       = 86400;

struct MarketOptions {
    int         help;                 // --help
    int         version;              // --version
    const char *game_dir;             // --game-dir; nullptr: the working directory
    int         charset;              // --charset: a MarketCharset
    int         alias;                // --alias: the drop file's alias is the player's name
    int         idle_seconds;         // --idle; 0 = no limit
    int plain;                        // --plain: plain text for screen readers
    const char *log_path;             // --log; nullptr: market.log in the game directory
    int         positional_count;     // positional arguments given (all of them)
    char       *positional[MARKET_POSITIONAL_MAX];   // the first ones, as given
    char        error[256];           // why the command line was refused
};

extern MarketOptions market_options;    // the options of this run, set by market_command_line

enum MarketOptionsResult {
    OPTIONS_OK      =  0,
    OPTIONS_REFUSED = -1,   // an unknown option, a missing or bad value: `error` says which
};

// Reads argv (argv[0] is the program) into options. Prints nothing.
int parse_market_options(int argc, char **argv, MarketOptions *options);

// The --help text, and the --version line.
void print_market_usage(FILE *out);
void print_market_version(FILE *out);

// The program's first step: reads the command line; --help and --version print and exit 0;
// a refused command line or a game directory that cannot be entered prints one line to
// standard error (and to the door log) and exits 1 before anything else is touched.
// Otherwise changes to the game directory, opens the door log, sets the inactivity limit,
// logs the start and a game directory without market.dat, and fills args with the program
// name and the positional arguments for mkinit. Returns the count of args.
int market_command_line(int argc, char **argv, char *args[MARKET_POSITIONAL_MAX + 1]);

// The name the caller plays under, once the door session is open: with --alias the drop
// file's alias when it has one, else the name the door library reports.
const char *market_player_name();

// Logs what the door start chose that the door library does not log itself: the name the
// caller plays under and why, and the character set. Called once the session is open.
void log_door_started();
