/*
 * Sorts the activity files in the coordinator's inbox: sound and timely ones are kept under their
 * board's folder, the others are set aside as bad or refused, dropped as copies, or left for a
 * later run. The command takes the lock, reads the roster and the published days, and passes them
 * to the intake, which handles the files one by one in name order. A shared record carries the
 * counters and the number of failures through the helpers. Only failures make the run fail; a bad
 * or refused file does not.
 */
#include "marketctl/league_intake.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/league/activity_file.h"
#include "common/league/league_files.h"
#include "common/os_calls.h"
#include "marketctl/league_coordinator.h"
#include "marketctl/league_files.h"

namespace {

// Borrows everything it points to from the caller of league_intake for the length of one run.
// failures alone decides the return value; the counters in summary are for the caller.
struct Intake {
    const Roster *roster;
    const std::vector<KeptDay> *days;
    const char *command;
    IntakeSummary *summary;
    int failures = 0;
};

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    fputs("intake: ", stdout);
    vprintf(format, args);
    fputs("\n", stdout);
    va_end(args);
}

// For trouble on the coordinator's side, on standard error and counted. Verdicts on a file go
// through say to standard output and leave the exit status alone.
void fail(Intake *in, const std::string &line) {
    fprintf(stderr, "marketctl: league %s: %s\n", in->command, line.c_str());
    in->failures++;
}

// One file of the inbox on its way.
struct Arrival {
    std::string name, path;
    std::string bytes;   // read, or "" when it was not
};

// Moves the arrival into dir under its name: a rename, or across file systems its bytes put
// there and the original removed. The folder keeps its newest LEAGUE_FOLDER_KEEP files.
void set_aside(Intake *in, const Arrival &a, const char *dir, int *counter) {
    std::string to = std::string(dir) + "/" + a.name;
    int moved = league_make_folder(dir);
    // A file of the same name already in dir is replaced. errno from a failed rename picks the
    // next branch: only EXDEV, another file system, leads to copying, and only when the bytes were
    // read. A symbolic link or an oversized file has none, so across file systems it stays put and
    // is reported.
    if (moved == 0 && os().rename(a.path.c_str(), to.c_str()) == 0) {
        os().fsync_directory(dir);
    } else if (moved == 0 && errno == EXDEV && !a.bytes.empty()) {
        // The copy is complete before the original is removed, so a failure in between leaves the
        // file in both places rather than in neither.
        moved = league_file_put(dir, a.name.c_str(), (const unsigned char *)a.bytes.data(),
                                (int64_t)a.bytes.size(), 0644) == 0 &&
                        os().unlink(a.path.c_str()) == 0
                    ? 0
                    : -1;
    } else {
        moved = -1;
    }
    if (moved != 0) {
        fail(in, a.name + " could not be moved into " + dir + "/: " + strerror(errno));
        return;
    }
    (*counter)++;
    league_folder_trim(dir, LEAGUE_FOLDER_KEEP);
}

void to_bad(Intake *in, const Arrival &a, const std::string &why) {
    say("bad %s: %s", a.name.c_str(), why.c_str());
    set_aside(in, a, ACTIVITY_BAD_DIR, &in->summary->bad);
}

void to_refused(Intake *in, const Arrival &a, const std::string &why) {
    say("refused %s: %s", a.name.c_str(), why.c_str());
    set_aside(in, a, ACTIVITY_REFUSED_DIR, &in->summary->refused);
}

std::string day_text(int32_t season, int32_t day) {
    return "day " + std::to_string(day) + " of season " + std::to_string(season);
}

// Where the file's day stands among the published days: "" when it is to be taken, else why
// it is refused. A baseline is sealed before its board applies the day after it, so that day
// must be out; any other file's own day must be. Late: the day after next is out already.
std::string timing_problem(const Intake *in, const ActivityFile &file) {
    const std::vector<KeptDay> &days = *in->days;
    bool baseline = (file.flags & ACTIVITY_FILE_BASELINE) != 0;
    // An ordinary file of day 3 needs day 3 published, a baseline of day 3 needs day 4. Lateness
    // is measured from the file's own day in both cases.
    DayMark own = {file.season, file.day}, needed = {file.season, file.day + (baseline ? 1 : 0)};
    bool published = false;
    std::vector<const KeptDay *> after;
    for (const KeptDay &kept : days) {
        DayMark mark = {kept.season, kept.day};
        published = published || (mark.season == needed.season && mark.day == needed.day);
        // Days are collected in the order of the list, so after[1] is the day after next only when
        // the list runs from oldest to newest. For a file of day 3, day 4 alone still lets it in;
        // with days 4 and 5 out it is late, and day 5 is named.
        if (day_mark_before(own, mark))
            after.push_back(&kept);
    }
    if (!published)
        return (baseline ? "a baseline before " + day_text(needed.season, needed.day) + ", which"
                         : day_text(own.season, own.day)) +
               " is not published yet";
    if (after.size() >= 2)
        return "late: " + day_text(after[1]->season, after[1]->day) +
               " was published before it came";
    return "";
}

// Compares without case, as file names carry the tag in lower case. The result points into the
// roster and is good only while its boards stay unchanged.
const RosterBoard *board_of(const Roster &roster, const char *tag) {
    for (const RosterBoard &board : roster.boards)
        if (strcasecmp(board.tag, tag) == 0)
            return &board;
    return nullptr;
}

// Takes one arrival, its name already read as an activity file's.
void take(Intake *in, Arrival *a, const char *name_tag) {
    struct stat status;
    // lstat looks at the entry itself, so a symbolic link is seen as one and is not followed to
    // its target.
    if (lstat(a->path.c_str(), &status) != 0) {
        if (errno != ENOENT)   // gone meanwhile: nothing to do
            fail(in, a->path + " could not be read: " + strerror(errno));
        return;
    }
    if (S_ISLNK(status.st_mode))
        return to_bad(in, *a, "a symbolic link");
    if (!S_ISREG(status.st_mode))
        return to_bad(in, *a, "not a regular file");
    // Checked before reading, so an oversized file is never loaded; it also keeps the size within
    // the int that league_read_file passes on.
    if (status.st_size > ACTIVITY_FILE_LIMIT)
        return to_bad(in, *a, "larger than 1 GiB");
    // The tag in the name only chooses whose key to try; the signature and the name check below
    // must still bear it out.
    const RosterBoard *board = board_of(*in->roster, name_tag);
    if (board == nullptr)
        return to_refused(in, *a, std::string("no board ") + name_tag + " in the league");
    LeaguePublicKey key;
    // An unreadable key says nothing about the file, so it is neither bad nor refused: it stays
    // for a run that can read the key.
    if (league_read_public_key(board->public_key.c_str(), &key) != LEAGUE_KEY_OK) {
        in->summary->left++;
        return fail(in, a->name + " left in the inbox: public key " + board->public_key +
                            " of board " + board->tag + " could not be read");
    }
    // The limit is the size lstat just gave, so a file still growing in the inbox fails here and
    // waits for the next run.
    if (league_read_file(a->path, (size_t)status.st_size, &a->bytes) != 0) {
        in->summary->left++;
        a->bytes.clear();
        return fail(in,
                    a->name + " left in the inbox: it could not be read whole: " + strerror(errno));
    }
    static ActivityFile file;
    int rc = activity_file_decode((const unsigned char *)a->bytes.data(), a->bytes.size(), &key,
                                  in->roster->league, board->tag, &file);
    if (rc == ACTIVITY_FILE_HELD) {
        in->summary->left++;
        // The version is bytes 8 and 9, low byte first: 2 and 1 give 2 + 256 = 258. A file shorter
        // than 10 bytes shows 0. Holding a file is not a failure, so the exit status stays 0.
        unsigned version = a->bytes.size() >= 10 ? (unsigned)((unsigned char)a->bytes[8] |
                                                              ((unsigned char)a->bytes[9] << 8))
                                                 : 0u;
        return say("held %s: format version %u", a->name.c_str(), version);
    }
    if (rc == ACTIVITY_FILE_FAILED) {
        in->summary->left++;
        return fail(in, a->name + " not checked: the crypto library did not start");
    }
    if (rc == ACTIVITY_FILE_FORGED)
        return to_bad(in, *a, std::string("not signed by board ") + board->tag + "'s key");
    if (rc == ACTIVITY_FILE_BAD)
        return to_bad(in, *a, "damaged");
    if (rc == ACTIVITY_FILE_OTHER_LEAGUE)
        return to_refused(in, *a, "another league's or another board's");
    char own[LEAGUE_DAY_NAME_SIZE];
    league_activity_file_name(in->roster->league, board->tag, file.season, file.day, own);
    // A name that differs only in case passes, and the file is then kept under own, so one day has
    // a single spelling in the board's folder.
    if (strcasecmp(own, a->name.c_str()) != 0)
        return to_bad(in, *a,
                      "its name is not " + std::string(own) + ", the name of what it holds");

    std::string folder = std::string(ACTIVITY_DIR) + "/" + board->tag;
    std::string kept_path = folder + "/" + own, kept;
    struct stat kept_status;
    // This comes before the timing check, so a repeated copy of an old day is dropped quietly
    // instead of being refused as late. The file kept first always stands: a different one for the
    // same day is refused, even with a good signature.
    if (lstat(kept_path.c_str(), &kept_status) == 0) {
        if (S_ISREG(kept_status.st_mode) &&
            league_read_file(kept_path, (size_t)kept_status.st_size, &kept) == 0 &&
            kept == a->bytes) {
            if (os().unlink(a->path.c_str()) == 0)
                in->summary->copies++;
            return;
        }
        return to_refused(in, *a,
                          "a second, different file for " + day_text(file.season, file.day));
    }
    std::string problem = timing_problem(in, file);
    if (!problem.empty())
        return to_refused(in, *a, problem);
    // Kept first, taken from the inbox after. A run killed in between leaves the file in both
    // places, and the next run finds identical bytes and drops the one in the inbox.
    if (league_make_folder(folder.c_str()) != 0 ||
        league_file_put(folder.c_str(), own, (const unsigned char *)a->bytes.data(),
                        (int64_t)a->bytes.size(), 0644) != 0) {
        in->summary->left++;
        return fail(in, a->name + " left in the inbox: " + kept_path +
                            " could not be written: " + strerror(errno));
    }
    os().step("league-activity-kept");
    // The file is already kept, so it counts as accepted even when the unlink fails; the failure
    // still makes the run return 1.
    if (os().unlink(a->path.c_str()) != 0)
        fail(in,
             a->name + " accepted, but it could not be taken from the inbox: " + strerror(errno));
    in->summary->accepted++;
    // A baseline of day 3 is announced as the one before day 4. The temporary strings live until
    // the call ends, so their c_str() pointers hold.
    say("accepted %s: %s of board %s, %zu entries, %zu records", a->name.c_str(),
        (file.flags & ACTIVITY_FILE_BASELINE) != 0
            ? ("the baseline before " + day_text(file.season, file.day + 1)).c_str()
            : day_text(file.season, file.day).c_str(),
        board->tag, file.entries.size(), file.records.size());
}

}   // namespace

// Expects the league lock to be held by the caller. One file's failure does not stop the others;
// -1 comes after all have been tried. The counters are added to and not reset, so pass a fresh
// summary.
int league_intake(const Roster &roster, const std::vector<KeptDay> &days, const char *command,
                  IntakeSummary *summary) {
    Intake in = {&roster, &days, command, summary};
    DIR *dir = opendir(roster.inbox.c_str());
    if (dir == nullptr) {
        fail(&in, "inbox " + roster.inbox + " could not be read: " + strerror(errno));
        return -1;
    }
    std::vector<std::pair<std::string, std::string>> names;   // name, its tag
    while (struct dirent *entry = readdir(dir)) {
        char tag[LEAGUE_TAG_SIZE];
        int32_t season, day;
        // Other names, the temporaries starting with '.' among them, are passed over without a
        // word and stay where they are.
        if (league_activity_name_parse(entry->d_name, tag, &season, &day) == 0)
            names.emplace_back(entry->d_name, tag);
    }
    closedir(dir);
    // The whole list is gathered before the first file is handled, because take removes entries
    // from this folder, and sorted so the outcome does not hang on readdir's order.
    std::sort(names.begin(), names.end());
    for (const auto &[name, tag] : names) {
        Arrival a = {name, roster.inbox + "/" + name, ""};
        take(&in, &a, tag.c_str());
    }
    return in.failures == 0 ? 0 : -1;
}

int coordinator_intake() {
    std::string error;
    int lock = coordinator_lock(&error);
    if (lock < 0) {
        fprintf(stderr, "marketctl: league intake: %s\n", error.c_str());
        return 1;
    }
    Roster roster;
    std::vector<KeptDay> days;
    int rc = 1;
    // The days are read only when the roster was, so error holds the message of the first step
    // that failed.
    if (coordinator_roster(&roster, &error) != 0 || kept_days_list(&days, &error) != 0) {
        fprintf(stderr, "marketctl: league intake: %s\n", error.c_str());
    } else {
        IntakeSummary summary;
        rc = league_intake(roster, days, "intake", &summary) == 0 ? 0 : 1;
        if (rc == 0 &&
            summary.accepted + summary.copies + summary.refused + summary.bad + summary.left == 0)
            printf("intake: no activity files in %s\n", roster.inbox.c_str());
    }
    // Closing the descriptor releases the lock, so it comes after the last change to the folder.
    close(lock);
    return rc;
}
