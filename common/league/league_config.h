// league.cfg: what makes a game directory a board of a league.
//
// Text the sysop may edit (marketctl league join writes it), one setting a line:
//   # a comment
//   league NAME          the league's name, 1 to 31 printable ASCII characters
//   board TAG            this board's tag, 1 to 8 letters or digits
//   coordinator PATH     the coordinator's public key file
//   inbox DIR            where the mailer puts the coordinator's files
//   outbox DIR           optional: where files for the coordinator go
//   key PATH             optional: this board's secret key file, which signs its activity
//                        files (sealed only when both key and outbox are given)
//   standing on|off      optional: "on" shows a caller the league standing in the scoring
//                        summary's last line; off when not given
// A keyword, blanks, and the value up to the end of the line (trailing blanks and a CR cut
// off). Every setting but outbox is needed, each at most once. Relative paths are relative
// to the game directory. The parser is strict: anything else is an error naming its line, and
// a board whose league.cfg is broken never moves its market on its own.
#pragma once

constexpr int LEAGUE_PATH_SIZE = 1024;
constexpr int LEAGUE_CONFIG_ERROR_SIZE = 160;
extern const char LEAGUE_CONFIG_PATH[];   // "league.cfg", in the game directory

struct LeagueConfig {
    char league[32];                      // the league's name
    char tag[9];                          // this board's tag
    char coordinator[LEAGUE_PATH_SIZE];   // the coordinator's public key file
    char inbox[LEAGUE_PATH_SIZE];         // the coordinator's files arrive here
    char outbox[LEAGUE_PATH_SIZE];        // "" when not given
    char key[LEAGUE_PATH_SIZE];           // the board's secret key file; "" when not given
    int standing;                         // 1: "standing on"; 0 when off or not given
};

enum LeagueConfigResult {
    LEAGUE_CONFIG_OK = 0,
    LEAGUE_CONFIG_NONE = -1,   // no league.cfg: no league
    LEAGUE_CONFIG_BAD = -2,    // there but not sound: error holds the one-line reason
};

// Reads the text of a league.cfg of `length` bytes. LEAGUE_CONFIG_OK or LEAGUE_CONFIG_BAD with
// a line such as "league.cfg line 3: unknown setting 'inbx'" in error
// (LEAGUE_CONFIG_ERROR_SIZE bytes).
int league_config_parse(const char *text, int length, LeagueConfig *config, char *error);

// Reads league.cfg in the working directory (at most 16 KiB, no symbolic link). A
// LeagueConfigResult; error as above. Prints nothing.
int league_config_read(LeagueConfig *config, char *error);

// The text of league.cfg for a config into text (LEAGUE_CONFIG_TEXT_SIZE bytes); its length.
constexpr int LEAGUE_CONFIG_TEXT_SIZE = 5 * LEAGUE_PATH_SIZE + 256;
int league_config_text(const LeagueConfig *config, char *text);
