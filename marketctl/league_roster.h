// roster.cfg: the coordinator's list of its league, text the sysop may edit.
//
//   # comment lines (and empty lines) anywhere
//   league NAME                              1 to 31 printable ASCII characters
//   season N                                 1 upwards
//   key PATH                                 the coordinator's secret key file
//   inbox DIR                                where the mailer puts the boards' activity
//                                            files (optional: inbox)
//   board TAG PUBLIC-KEY-PATH OUTBOX-DIR     one line per board, tags unique without case
//
// Words are parted by one or more blanks; a path holds no blank. The league's name is all of
// the line after "league " and neither starts nor ends with a blank. league, season and key
// come once each, inbox at most once. Relative paths are relative to the coordinator's folder. The reader is
// strict: anything else is refused with one line naming the line. The lines are kept as they
// were read, so a rewrite keeps the sysop's comments and order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/league/league_day.h"
#include "common/league/league_day_name.h"

struct RosterBoard {
    char tag[LEAGUE_TAG_SIZE];   // as written in the roster
    std::string public_key;      // the board's public key file
    std::string outbox;          // the folder its mailer sends from
};

struct Roster {
    char league[LEAGUE_NAME_SIZE];     // NUL-padded
    int32_t season;                    // 1 upwards
    std::string key;                   // the coordinator's secret key file
    std::string inbox;                 // the boards' activity files arrive here
    std::vector<RosterBoard> boards;   // in roster order
    std::vector<std::string> lines;    // the file's lines, without their line ends
    int season_line;                   // index into lines of the season line
};

enum RosterResult {
    ROSTER_OK = 0,
    ROSTER_MISSING = -1,   // no such file
    ROSTER_BAD = -2,       // not a roster: the error names the line
    ROSTER_FAILED = -3,    // it could not be read or written
};

constexpr const char ROSTER_FILE[] = "roster.cfg";
constexpr const char ROSTER_INBOX[] = "inbox";   // the inbox without an inbox line
constexpr int ROSTER_FILE_LIMIT = 1 << 20;       // far above any league's roster

// A roster of a new league: its three lines, no board.
void roster_make(const char *league, int32_t season, const std::string &key, Roster *roster);

// Reads `path` into *roster. A RosterResult; on ROSTER_BAD and ROSTER_FAILED *error holds one
// line without its line end ("roster.cfg line 4: ...").
int roster_read(const char *path, Roster *roster, std::string *error);

// Writes the roster's lines to `path` through a temporary name starting with '.' in the
// same folder, flushed, renamed and the folder flushed. ROSTER_OK or ROSTER_FAILED (the old
// file untouched, nothing left behind).
int roster_write(const char *path, const Roster &roster);

// Adds a board line at the end. 0, or -1 when a board of that tag (without case) is there.
int roster_add_board(Roster *roster, const RosterBoard &board);

// Sets the season and rewrites its line in place.
void roster_set_season(Roster *roster, int32_t season);

// What is wrong with a board's tag, or "" when nothing: 1 to 8 letters or digits, and not
// the tag of the coordinator's own copies in days/ ("all", in any case).
std::string roster_tag_problem(const std::string &tag);

// 1 when the league name is 1 to 31 printable ASCII characters with no blank at either end.
int roster_league_name_sound(const char *name);
