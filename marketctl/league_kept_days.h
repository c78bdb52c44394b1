// The coordinator's record of its league: the days it published (days/), what each board
// has had (sent/), what the boards sent back (activity/) and the latest ranking (ranking/).
//
//   days/NAME       every published day as signed, NAME = league_day_file_name(league, "all",
//                   season, day); a day is published once its file is there
//   sent/TAG        "season day\n": the last day copied into the board's outbox, written
//                   after the copy was renamed to its name there
//   sent/TAG.next   "season day\n": the day being copied, written before that rename and
//                   removed after sent/TAG, so a run killed between the two knows on the
//                   next run whether the copy went out (its temporary is gone) or not
//   activity/TAG/   the board's accepted activity files, by their names
//   activity/bad/   files that are not what they say (at most LEAGUE_FOLDER_KEEP kept)
//   activity/refused/  sound files the league does not take (at most LEAGUE_FOLDER_KEEP)
//   ranking/        the latest ranking files, the coordinator's own copy tagged "all"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/league/league_day.h"

constexpr const char KEPT_DAYS_DIR[] = "days";
constexpr const char SENT_DIR[] = "sent";
constexpr const char ACTIVITY_DIR[] = "activity";
constexpr const char ACTIVITY_BAD_DIR[] = "activity/bad";
constexpr const char ACTIVITY_REFUSED_DIR[] = "activity/refused";
constexpr const char RANKING_DIR[] = "ranking";
constexpr const char KEPT_DAY_TAG[] = "all";   // the tag in the names of the coordinator's copies

struct KeptDay {
    int32_t season;
    int32_t day;
    std::string name;   // in days/
};

// (season, day) pairs in the order of the league.
struct DayMark {
    int32_t season;
    int32_t day;
};
inline bool day_mark_before(DayMark a, DayMark b) {
    return a.season < b.season || (a.season == b.season && a.day < b.day);
}

// Every day file in days/, in league order (hidden names and other names left out). 0; -1
// when days/ cannot be read or two files name the same day (*error says which).
int kept_days_list(std::vector<KeptDay> *days, std::string *error);

// Reads and checks days/NAME: signed by `coordinator`, of the league, and the day its name
// says. Its bytes into bytes (LEAGUE_DAY_FILE_SIZE) and the day into *day. 0, or -1 with
// *error saying what is wrong.
int kept_day_read(const KeptDay &kept, const LeaguePublicKey *coordinator, const char *league,
                  unsigned char *bytes, LeagueDay *day, std::string *error);

// Removes the temporaries a killed run left in days/.
void kept_days_sweep();

// Reads sent/NAME ("season day\n"). 1 read, 0 no such file, -1 not a record of that form.
int sent_read(const std::string &name, DayMark *mark);

// Writes sent/NAME durably. 0, or -1 with errno.
int sent_write(const std::string &name, DayMark mark);
