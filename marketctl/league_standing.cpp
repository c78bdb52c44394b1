/*
 * Builds a league standing by reading the published days into one list, then taking each board in
 * roster order: its files are decoded and put in order, checked against those days, and its
 * players valued. The vectors verdicts, worths, problems and latest share the roster's index, and
 * the ranking is made from the first two. Season, day and problem are filled in after the ranking,
 * because they come from the files and not from the verdict. An unreadable day stops the whole
 * run, while a fault in one board's files is kept as text beside that board.
 */
#include "marketctl/league_standing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "common/league/activity_file.h"
#include "market/rules/net_worth.h"
#include "marketctl/league_files.h"

namespace {

// The accepted files of one board, decoded again, in chain order. "" when all read, else the
// first that did not (the others are still read).
std::string board_files(const Roster &roster, const RosterBoard &board,
                        std::vector<ActivityFile> *files) {
    // The caller reuses one vector for all boards. Without this, an early return for an unreadable
    // key would leave the previous board's files to be judged as this board's.
    files->clear();
    LeaguePublicKey key;
    if (league_read_public_key(board.public_key.c_str(), &key) != LEAGUE_KEY_OK)
        return "public key " + board.public_key + " could not be read";
    std::string folder = std::string(ACTIVITY_DIR) + "/" + board.tag, problem;
    DIR *dir = opendir(folder.c_str());
    // A folder that does not exist means no file has been accepted yet, which is no problem to
    // report.
    if (dir == nullptr)
        return errno == ENOENT ? "" : folder + "/ could not be read: " + strerror(errno);
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(dir)) {
        char tag[LEAGUE_TAG_SIZE];
        int32_t season, day;
        // The parsed tag, season and day are not used; the parse only filters out entries whose
        // names do not fit.
        if (league_activity_name_parse(entry->d_name, tag, &season, &day) == 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order. Sorting makes the first reported problem the same on each run.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string path = folder + "/" + name, bytes;
        struct stat status;
        ActivityFile file;
        // lstat does not follow symbolic links, so a link is refused as not a regular file. The
        // size it gives is the limit for the read, so it has to come first.
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            league_read_file(path, (size_t)status.st_size, &bytes) != 0 ||
            activity_file_decode((const unsigned char *)bytes.data(), bytes.size(), &key,
                                 roster.league, board.tag, &file) != ACTIVITY_FILE_OK) {
            if (problem.empty())
                problem = path + " does not read under the board's key";
            continue;
        }
        files->push_back(std::move(file));
    }
    // In chain order. A baseline sealed before any entry starts at the same serial as the
    // day after it (it holds none): the baseline comes first, and then the earlier day.
    std::stable_sort(files->begin(), files->end(),
                     [](const ActivityFile &a, const ActivityFile &b) {
                         // For example, a day from serial 5, a day from serial 1 and a baseline
                         // from serial 1 come out as baseline, day 1, day 5.
                         if (a.first_serial != b.first_serial)
                             return a.first_serial < b.first_serial;
                         if ((a.flags & ACTIVITY_FILE_BASELINE) !=
                             (b.flags & ACTIVITY_FILE_BASELINE))
                             return (a.flags & ACTIVITY_FILE_BASELINE) != 0;
                         return a.season != b.season ? a.season < b.season : a.day < b.day;
                     });
    return problem;
}

}   // namespace

int league_standing_make(const Roster &roster, const LeaguePublicKey *coordinator,
                         const std::vector<KeptDay> &days, LeagueStanding *standing,
                         std::string *error) {
    // published.back() below needs at least one day.
    if (days.empty()) {
        *error = "no day is published yet";
        return -1;
    }
    std::vector<VerifyDay> published(days.size());
    // Both buffers are static and overwritten for each day, so what is needed is copied into
    // published. Two calls must not run at the same time.
    static unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
    static LeagueDay day;
    for (size_t i = 0; i < days.size(); i++) {
        if (kept_day_read(days[i], coordinator, roster.league, bytes, &day, error) != 0)
            return -1;
        VerifyDay &v = published[i];
        v.season = day.season;
        v.day = day.day;
        v.sequence = day.sequence;
        memcpy(v.date, day.date, DATE_SIZE);
        v.market = day.market;
    }
    // Relies on days being in order with the newest last. published must not grow after this, or
    // the reference would dangle.
    const VerifyDay &newest = published.back();
    std::vector<BoardVerdict> verdicts(roster.boards.size());
    std::vector<std::vector<int32_t>> worths(roster.boards.size());
    std::vector<std::string> problems(roster.boards.size());
    std::vector<std::pair<int32_t, int32_t>> latest(roster.boards.size(), {0, 0});
    std::vector<ActivityFile> files;
    for (size_t b = 0; b < roster.boards.size(); b++) {
        BoardVerdict &verdict = verdicts[b];
        problems[b] = board_files(roster, roster.boards[b], &files);
        // When there is nothing to check or the check fails, whatever was left in verdict is
        // replaced by a default one. The tag is set after this, as the reset would wipe it.
        if (files.empty() || league_verify_board(published, files, &verdict) != 0) {
            verdict = BoardVerdict();
            verdict.season = verdict.day = 0;
        }
        memset(verdict.tag, 0, sizeof verdict.tag);
        memcpy(verdict.tag, roster.boards[b].tag,
               strnlen(roster.boards[b].tag, LEAGUE_TAG_SIZE - 1));
        // Taken from the files even if the check failed, so the board still shows its latest
        // readable file; without files it stays at season 0, day 0.
        if (!files.empty())
            latest[b] = {files.back().season, files.back().day};
        // One worth per player, in the same order as verdict.players, so an unverified player
        // takes a 0 to hold the place. All boards are valued at the same newest market, whatever
        // day their own files reach.
        for (const VerifiedPlayer &player : verdict.players)
            worths[b].push_back(player.verified ? net_worth_at(&player.record, &newest.market) : 0);
    }
    league_standing_rank(verdicts, worths, standing);
    for (size_t b = 0; b < roster.boards.size(); b++) {
        BoardStanding &board = standing->boards[b];
        board.season = latest[b].first;
        board.day = latest[b].second;
        // A problem already set by the ranking wins over one from reading the files.
        if (board.problem.empty())
            board.problem = problems[b];
    }
    memset(standing->league, 0, sizeof standing->league);
    memcpy(standing->league, roster.league, LEAGUE_NAME_SIZE);
    standing->season = newest.season;
    standing->day = newest.day;
    standing->sequence = newest.sequence;
    memcpy(standing->date, newest.date, DATE_SIZE);
    standing->made = (int64_t)time(nullptr);
    return 0;
}
