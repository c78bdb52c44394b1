// The coordinator's intake: the boards' activity files taken from the inbox into activity/.
//
// Every regular file in the inbox whose name reads as an activity file's is looked at, in
// name order (other names are left alone):
//   bad/      a symbolic link or other non-regular file, one above ACTIVITY_FILE_LIMIT, one not
//             signed by its board's key, damaged, or whose name is not what it holds
//   refused/  a tag no board of the roster has, another league's or board's file, a second,
//             different file for a day already accepted, a day not published yet, or a late
//             day: one whose day after next has been published already
//   left      a later format version (held) than this program reads, one that could not be
//             read or checked; it is looked at again by the next intake
//   removed   a copy of a file already accepted, byte for byte
//   activity/TAG/  every other: written whole under its own name, then taken from the inbox,
//             so a run killed at any instant leaves the file in the inbox, accepted, or both
//             (then the next run removes the copy)
// Each file gets one line on standard output but a removed copy, which gets none.
#pragma once

#include <vector>

#include "marketctl/league_kept_days.h"
#include "marketctl/league_roster.h"

struct IntakeSummary {
    int accepted = 0;
    int copies = 0;   // removed as already accepted
    int refused = 0;
    int bad = 0;
    int left = 0;   // held, or not read this time
};

// The intake with league.lck held by the caller. `days`: every published day (kept_days_list).
// 0, or -1 when something stood in the way (the inbox could not be read, a file could not
// be put where it goes): each such fault said in one line on standard error, after
// "marketctl: league COMMAND: ".
int league_intake(const Roster &roster, const std::vector<KeptDay> &days, const char *command,
                  IntakeSummary *summary);

// marketctl league intake: the roster, the days and the intake under league.lck. The exit
// status.
int coordinator_intake();
