/*
 * Lists, checks and tidies the signed files in days/ and keeps the one-line marks in sent/. The
 * list is made from file names alone, so an entry says only what a name claims; kept_day_read is
 * what holds a file's content against its entry. Nothing is remembered between calls: the state is
 * on disk, and publish works on it under league.lck.
 */
#include "marketctl/league_kept_days.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "common/league/league_day_name.h"
#include "common/league/league_files.h"
#include "marketctl/league_files.h"

int kept_days_list(std::vector<KeptDay> *days, std::string *error) {
    days->clear();
    DIR *dir = opendir(KEPT_DAYS_DIR);
    if (dir == nullptr) {
        *error = std::string(KEPT_DAYS_DIR) + "/ could not be read: " + strerror(errno);
        return -1;
    }
    while (struct dirent *entry = readdir(dir)) {
        KeptDay kept;
        if (league_day_name_parse(entry->d_name, &kept.season, &kept.day) == 0) {
            kept.name = entry->d_name;
            days->push_back(kept);
        }
    }
    closedir(dir);
    std::sort(days->begin(), days->end(), [](const KeptDay &a, const KeptDay &b) {
        return day_mark_before({a.season, a.day}, {b.season, b.day});
    });
    // After the sort two files for one day are neighbours, so one pass finds them. On this failure
    // the list stays filled.
    for (size_t i = 1; i < days->size(); i++)
        if ((*days)[i].season == (*days)[i - 1].season && (*days)[i].day == (*days)[i - 1].day) {
            *error = std::string(KEPT_DAYS_DIR) + "/ holds " + (*days)[i - 1].name + " and " +
                     (*days)[i].name + " for the same day";
            return -1;
        }
    return 0;
}

int kept_day_read(const KeptDay &kept, const LeaguePublicKey *coordinator, const char *league,
                  unsigned char *bytes, LeagueDay *day, std::string *error) {
    std::string path = std::string(KEPT_DAYS_DIR) + "/" + kept.name, data;
    if (league_read_file(path, LEAGUE_DAY_FILE_SIZE, &data) != 0) {
        *error = path + " could not be read: " + strerror(errno);
        return -1;
    }
    // A short file fills only the front of bytes, so they count only after a return of 0.
    memcpy(bytes, data.data(),
           data.size() < (size_t)LEAGUE_DAY_FILE_SIZE ? data.size() : LEAGUE_DAY_FILE_SIZE);
    int rc = league_day_decode((const unsigned char *)data.data(), data.size(), coordinator, league,
                               day);
    if (rc != LEAGUE_DAY_OK || day->season != kept.season || day->day != kept.day) {
        *error = path + " is not a sound day of this league signed by its key";
        return -1;
    }
    return 0;
}

void kept_days_sweep() {
    DIR *dir = opendir(KEPT_DAYS_DIR);
    if (dir == nullptr)
        return;
    std::vector<std::string> left;
    while (struct dirent *entry = readdir(dir)) {
        int32_t season, day;
        if (entry->d_name[0] == '.' && league_day_name_parse(entry->d_name + 1, &season, &day) == 0)
            left.push_back(entry->d_name);
    }
    // Unlinking waits until the reading is over, since readdir need not be steady while entries
    // vanish.
    closedir(dir);
    for (const std::string &name : left)
        unlink((std::string(KEPT_DAYS_DIR) + "/" + name).c_str());
}

int sent_read(const std::string &name, DayMark *mark) {
    std::string text;
    if (league_read_file(std::string(SENT_DIR) + "/" + name, 64, &text) != 0)
        return errno == ENOENT ? 0 : -1;
    int season = 0, day = 0, used = 0;
    // Nine digits keep each number inside int. The newline in the format also matches nothing at
    // all, so the last character is checked: "1 1", cut from "1 12\n", would otherwise pass as day
    // 1. An empty text fails at the count, before back() is reached.
    if (sscanf(text.c_str(), "%9d %9d\n%n", &season, &day, &used) != 2 ||
        (size_t)used != text.size() || text.back() != '\n' || season < 1 || day < 0 ||
        text[0] < '0' || text[0] > '9')
        return -1;
    mark->season = season;
    mark->day = day;
    return 1;
}

int sent_write(const std::string &name, DayMark mark) {
    std::string text = std::to_string(mark.season) + " " + std::to_string(mark.day) + "\n";
    return league_file_put(SENT_DIR, name.c_str(), (const unsigned char *)text.data(),
                           (int64_t)text.size(), 0644);
}
