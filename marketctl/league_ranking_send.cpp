/*
 * Sends the rankings that go with a published day: first each board's signed file into its outbox,
 * then the coordinator's copy into the ranking folder. A fault at one board is reported and
 * counted, and the loop goes on to the next. Older copies are dropped only after the new one has
 * been written.
 */
#include "marketctl/league_ranking_send.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/league/league_files.h"
#include "common/os_calls.h"
#include "marketctl/league_files.h"
#include "marketctl/league_kept_days.h"

namespace {

// Returns 1 so that a caller can report and count a fault in one expression.
int fault(const std::string &line) {
    fprintf(stderr, "marketctl: league publish: %s\n", line.c_str());
    return 1;
}

// The signed file for `tag` and its name; 0, or -1 (said).
int signed_ranking(const LeagueStanding &standing, const char *tag, const LeagueSecretKey *secret,
                   std::vector<unsigned char> *bytes, char name[LEAGUE_DAY_NAME_SIZE]) {
    // Reused from call to call, so league_standing_for has to reset each list it fills.
    static LeagueRanking ranking;
    league_standing_for(standing, tag, &ranking);
    if (league_ranking_file_name(standing.league, tag, standing.season, standing.day, name) != 0 ||
        league_ranking_encode(&ranking, secret, bytes) != LEAGUE_RANKING_OK) {
        fault(std::string("the ranking for ") + tag + " could not be signed");
        return -1;
    }
    return 0;
}

// Removes the ranking files in ranking/ other than `keep`.
void drop_older(const char *keep) {
    DIR *dir = opendir(RANKING_DIR);
    if (dir == nullptr)
        return;
    // Names are gathered first and unlinked after closedir, because removing entries during
    // readdir leaves it unspecified what the scan still returns.
    std::vector<std::string> older;
    while (struct dirent *entry = readdir(dir)) {
        int32_t season, day;
        if (entry->d_name[0] != '.' && strcmp(entry->d_name, keep) != 0 &&
            league_ranking_name_parse(entry->d_name, &season, &day) == 0)
            older.push_back(entry->d_name);
    }
    closedir(dir);
    // A failed unlink is not reported; the name still matches at the next run, which tries it
    // again.
    for (const std::string &name : older)
        os().unlink((std::string(RANKING_DIR) + "/" + name).c_str());
}

}   // namespace

int league_rankings_send(const Roster &roster, const LeagueSecretKey *secret,
                         const LeagueStanding &standing) {
    int faults = 0;
    std::vector<unsigned char> bytes;
    char name[LEAGUE_DAY_NAME_SIZE];
    for (const RosterBoard &board : roster.boards) {
        // Only beside its day: a board whose copy of the day failed (said already) gets the
        // ranking of the day it next receives.
        DayMark sent;
        // No mark, or a mark for another day, skips the board without counting a fault.
        if (sent_read(board.tag, &sent) <= 0 || sent.season != standing.season ||
            sent.day != standing.day)
            continue;
        if (signed_ranking(standing, board.tag, secret, &bytes, name) != 0) {
            faults++;
            continue;
        }
        if (league_write_temporary(board.outbox, name, bytes.data(), bytes.size()) != 0 ||
            league_rename_temporary(board.outbox, name) != 0) {
            // Saved before the unlink, which may overwrite errno and so change the reason printed.
            int error = errno;
            os().unlink(league_temporary_path(board.outbox, name).c_str());
            faults += fault("link " + std::string(board.tag) + ": " + name +
                            " could not be written into outbox " + board.outbox + ": " +
                            strerror(error));
        }
    }
    os().step("league-rankings-sent");
    if (signed_ranking(standing, KEPT_DAY_TAG, secret, &bytes, name) != 0)
        return faults + 1;
    // Returning here skips drop_older, so if day 2 cannot be written the copy of day 1 stays.
    if (league_make_folder(RANKING_DIR) != 0 ||
        league_file_put(RANKING_DIR, name, bytes.data(), (int64_t)bytes.size(), 0644) != 0)
        return faults + fault(std::string(RANKING_DIR) + "/" + name +
                              " could not be written: " + strerror(errno));
    drop_older(name);
    return faults;
}
