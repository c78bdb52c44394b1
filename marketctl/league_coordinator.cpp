// The coordinator's folder: making it, adding boards, and reading what it holds.
#include "marketctl/league_coordinator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "marketctl/league_kept_days.h"
#include "marketctl/league_standing.h"

namespace {

// "" when path is a folder this process may write into, else what it is not.
std::string folder_problem(const std::string &path) {
    struct stat status;
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "is missing" : std::string("cannot be read: ") + strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return "is not a folder";
    // Making a file in a folder takes both write and search permission, so both are asked for.
    if (access(path.c_str(), W_OK | X_OK) != 0)
        return "is not writable";
    return "";
}

// Returns "" when the file reads as a public key, else a phrase with the path in it for the caller
// to print. The key itself is dropped; only whether it can be read matters here.
std::string public_key_problem(const std::string &path) {
    LeaguePublicKey key;
    int rc = league_read_public_key(path.c_str(), &key);
    if (rc == LEAGUE_KEY_OK)
        return "";
    return "public key " + path +
           (rc == LEAGUE_KEY_MISSING ? " is missing"
            : rc == LEAGUE_KEY_BAD   ? " is not a public key file"
                                     : " could not be read");
}

// The last day kept, or none (*have false). 0, or -1 with *error.
int latest_day(const LeaguePublicKey *coordinator, const Roster &roster, bool *have, LeagueDay *day,
               std::string *error) {
    std::vector<KeptDay> days;
    *have = false;
    // The last element is taken as the latest day, so this relies on the order in which
    // kept_days_list fills the list.
    if (kept_days_list(&days, error) != 0)
        return -1;
    // No days kept is a normal state of a new league, not an error: the caller gets 0 and *have
    // false.
    if (days.empty())
        return 0;
    // Static to keep the buffer off the stack; every call shares it, so this function must not run
    // in two threads at once.
    static unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
    if (kept_day_read(days.back(), coordinator, roster.league, bytes, day, error) != 0)
        return -1;
    *have = true;
    return 0;
}

}   // namespace

// Reads the roster, then the secret key it names, and hands out only the public half. Prints its
// own message under the command's name, so callers just return on -1. It takes no lock: a caller
// that means to write must hold one already.
int coordinator_open_for_reading(const char *command, Roster *roster,
                                 LeaguePublicKey *coordinator) {
    std::string error;
    if (coordinator_roster(roster, &error) != 0) {
        fprintf(stderr, "marketctl: league %s: %s\n", command, error.c_str());
        return -1;
    }
    LeagueSecretKey secret;
    std::string problem = coordinator_key_problem(roster->key, &secret);
    if (!problem.empty()) {
        fprintf(stderr, "marketctl: league %s: %s\n", command, problem.c_str());
        return -1;
    }
    // The public half has to be derived before the secret is wiped.
    league_public_half(&secret, coordinator);
    league_forget_secret_key(&secret);
    return 0;
}

// Waits without a time limit until no other process holds the lock. Returns the open descriptor,
// which the caller owns: closing it releases the lock. On failure it returns -1 with *error set
// and nothing left open.
int coordinator_lock(std::string *error) {
    // The file serves only as something to lock and stays in the folder afterwards. O_NOFOLLOW
    // makes the open fail if the name is a symbolic link.
    int fd = open(COORDINATOR_LOCK, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) {
        *error = std::string(COORDINATOR_LOCK) + " could not be locked: " + strerror(errno);
        // Closed only after the message is made, since close may change errno.
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Returns "" with *key filled when the key can be used, else the reason as text. The caller then
// holds a secret and has to wipe it with league_forget_secret_key.
std::string coordinator_key_problem(const std::string &path, LeagueSecretKey *key) {
    switch (league_read_secret_key(path.c_str(), key)) {
    case LEAGUE_KEY_OK:
        return "";
    case LEAGUE_KEY_MISSING:
        return "key " + path + " is missing";
    case LEAGUE_KEY_EXPOSED:
        return "key " + path + " may be read by others (chmod 600 " + path + ")";
    case LEAGUE_KEY_BAD:
        return "key " + path + " is not a secret key file";
    default:
        return "key " + path + " could not be read";
    }
}

// Puts the outbox's path in front of what folder_problem says, as in "outbox out/alpha is
// missing".
std::string coordinator_outbox_problem(const RosterBoard &board) {
    std::string problem = folder_problem(board.outbox);
    return problem.empty() ? "" : "outbox " + board.outbox + " " + problem;
}

int coordinator_roster(Roster *roster, std::string *error) {
    int rc = roster_read(ROSTER_FILE, roster, error);
    // Only a missing roster gets its text here; for other failures the text from roster_read
    // stands.
    if (rc == ROSTER_MISSING)
        *error = std::string("no ") + ROSTER_FILE + " here: not a coordinator's folder";
    return rc == ROSTER_OK ? 0 : -1;
}

int coordinator_init(const std::string &league, const std::string &key, int32_t season) {
    // A board's league.cfg and the game's files say what a folder is: the coordinator's
    // records never mix with them (not even its lock file).
    struct stat status;
    // lstat also finds a symbolic link whose target is gone, so such a name counts as present too.
    for (const char *name : {"market.dat", "market.plr", "league.cfg"})
        if (lstat(name, &status) == 0) {
            fprintf(stderr,
                    "marketctl: league init: %s is here: a coordinator keeps its league in a "
                    "folder of its own, never a game directory: nothing changed\n",
                    name);
            return 1;
        }
    std::string error;
    // Held from before the look for an existing roster until the new one is written, so two inits
    // at once cannot both find none.
    int lock = coordinator_lock(&error);
    if (lock < 0) {
        fprintf(stderr, "marketctl: league init: %s\n", error.c_str());
        return 1;
    }
    int rc = 1;
    LeagueSecretKey secret;
    std::string problem = coordinator_key_problem(key, &secret);
    // The key was read only to learn whether it can be used; the roster stores its path, not the
    // secret.
    league_forget_secret_key(&secret);
    if (lstat(ROSTER_FILE, &status) == 0) {
        fprintf(stderr, "marketctl: league init: %s already exists: nothing changed\n",
                ROSTER_FILE);
    } else if (!problem.empty()) {
        fprintf(stderr, "marketctl: league init: %s: nothing changed\n", problem.c_str());
    } else {
        Roster roster;
        roster_make(league.c_str(), season, key, &roster);
        // The folders first: roster.cfg is what makes the folder a league's.
        bool made = true;
        // A folder that already exists is accepted, so an init that stopped halfway can be run
        // again. After the first failure made is false and the remaining folders are skipped.
        for (const char *dir : {KEPT_DAYS_DIR, SENT_DIR, ROSTER_INBOX, ACTIVITY_DIR,
                                ACTIVITY_BAD_DIR, ACTIVITY_REFUSED_DIR, RANKING_DIR})
            if (made && mkdir(dir, 0755) != 0 && errno != EEXIST) {
                fprintf(stderr, "marketctl: league init: %s/ could not be made: %s\n", dir,
                        strerror(errno));
                made = false;
            }
        if (made && roster_write(ROSTER_FILE, roster) != ROSTER_OK) {
            fprintf(stderr, "marketctl: league init: %s could not be written: %s\n", ROSTER_FILE,
                    strerror(errno));
        } else if (made) {
            printf("League %s, season %d: %s, %s/, %s/, %s/, %s/ and %s/ made; add the boards "
                   "with 'marketctl league add'\n",
                   league.c_str(), (int)season, ROSTER_FILE, KEPT_DAYS_DIR, SENT_DIR, ROSTER_INBOX,
                   ACTIVITY_DIR, RANKING_DIR);
            rc = 0;
        }
    }
    // Every outcome after taking the lock comes through here, with rc still 1 unless the roster
    // was written.
    close(lock);
    return rc;
}

// Adds a board in two writes, its sent mark and then the roster, once all checks have passed. The
// lock is held across the reading and the writing, so a second add cannot work from a roster that
// is about to change.
int coordinator_add(const std::string &tag, const std::string &public_key,
                    const std::string &outbox) {
    std::string error;
    int lock = coordinator_lock(&error);
    if (lock < 0) {
        fprintf(stderr, "marketctl: league add: %s\n", error.c_str());
        return 1;
    }
    Roster roster;
    LeaguePublicKey coordinator;
    RosterBoard board;
    snprintf(board.tag, sizeof board.tag, "%s", tag.c_str());
    board.public_key = public_key;
    board.outbox = outbox;
    std::string problem;
    bool have = false;
    LeagueDay latest;
    if (coordinator_open_for_reading("add", &roster, &coordinator) != 0) {
        close(lock);
        return 1;
    }
    // The conditions do the work: each check puts its text into problem, and the chain stops at
    // the first that fails. roster_add_board changes only the roster in memory, which reaches the
    // disk further down if problem is still empty.
    if (roster_add_board(&roster, board) != 0)
        problem = "board " + tag + " is already in the league (tags are the same without case)";
    else if ((problem = public_key_problem(public_key)).empty() &&
             (problem = coordinator_outbox_problem(board)).empty() &&
             latest_day(&coordinator, roster, &have, &latest, &problem) == 0)
        problem = "";
    // A board that comes late gets the current day on, not the whole season.
    DayMark start = {roster.season, 0};
    // The mark names the last day the board counts as having, so one day less makes the latest day
    // its first. With season 2 day 5 as the latest, the mark is day 4 and the message says from
    // day 5 on. With no day kept, or only days of an earlier season, the mark stays at day 0 and
    // the board starts at day 1.
    if (have && latest.season >= roster.season)
        start = {latest.season, latest.day - 1};
    std::string next = std::string(board.tag) + ".next";
    // The mark comes before the roster, so a board listed in the roster already has its starting
    // point.
    if (problem.empty() && sent_write(board.tag, start) != 0)
        problem = std::string(SENT_DIR) + "/" + board.tag +
                  " could not be written: " + strerror(errno);
    if (problem.empty()) {
        // Usually there is no such file, so the result of unlink is not looked at.
        unlink((std::string(SENT_DIR) + "/" + next).c_str());
        if (roster_write(ROSTER_FILE, roster) != ROSTER_OK)
            problem = std::string(ROSTER_FILE) + " could not be written: " + strerror(errno);
    }
    close(lock);
    if (!problem.empty()) {
        fprintf(stderr, "marketctl: league add: %s: nothing changed\n", problem.c_str());
        return 1;
    }
    printf("Board %s added: it gets the league's days from season %d day %d on\n", board.tag,
           (int)start.season, (int)start.day + 1);
    return 0;
}

// Returns 1 only when the roster, the key or the latest kept day cannot be read. A damaged mark, a
// board that is behind or a replay that fails is printed as part of the report, and the status
// stays 0.
int coordinator_status() {
    Roster roster;
    LeaguePublicKey coordinator;
    if (coordinator_open_for_reading("status", &roster, &coordinator) != 0)
        return 1;
    bool have = false;
    LeagueDay latest;
    std::string error;
    if (latest_day(&coordinator, roster, &have, &latest, &error) != 0) {
        fprintf(stderr, "marketctl: league status: %s\n", error.c_str());
        return 1;
    }
    char id[2 * LEAGUE_KEY_ID_SIZE + 1];
    league_key_id_text(&coordinator, id);
    // The later of the two seasons: with the roster at season 1 and the latest kept day in season
    // 2, it shows 2.
    int season = have && latest.season > roster.season ? latest.season : roster.season;
    printf("League %s, season %d: the coordinator, key id %s\n", roster.league, season, id);
    if (have)
        printf("Last published: season %d day %d, %s, sequence %lld\n", (int)latest.season,
               (int)latest.day, latest.date, (long long)latest.sequence);
    else
        printf("Last published: none yet\n");
    // What the boards sent back, replayed as the next ranking will replay it.
    static LeagueStanding standing;
    std::vector<KeptDay> days;
    // Evaluated left to right: without a kept day nothing is replayed and no error is printed,
    // while a failure in either later step leaves its reason in error.
    bool replayed = have && kept_days_list(&days, &error) == 0 &&
                    league_standing_make(roster, &coordinator, days, &standing, &error) == 0;
    if (have && !replayed)
        printf("No ranking: %s\n", error.c_str());
    for (size_t b = 0; b < roster.boards.size(); b++) {
        const RosterBoard &board = roster.boards[b];
        DayMark sent;
        // Negative means the mark cannot be used and 0 that there is none. A mark at day 0 is the
        // one add writes for a board that starts a season, so it too counts as nothing sent.
        int got = sent_read(board.tag, &sent);
        if (got < 0)
            printf("Board %-8s %s/%s is damaged", board.tag, SENT_DIR, board.tag);
        else if (got == 0 || sent.day == 0)
            printf("Board %-8s nothing sent yet", board.tag);
        else
            printf("Board %-8s last sent season %d day %d%s", board.tag, (int)sent.season,
                   (int)sent.day,
                   have && day_mark_before(sent, {latest.season, latest.day}) ? ", behind" : "");
        // The standing is read by the roster's index, so its boards must be in the same order as
        // the roster's. Without a replay the pointer is null and the line ends as if no activity
        // had been accepted.
        const BoardStanding *seen = replayed ? &standing.boards[b] : nullptr;
        if (seen == nullptr || (seen->season == 0 && seen->day == 0))
            printf("; no activity accepted\n");
        else
            printf("; activity to season %d day %d: %d verified, %d unverified\n",
                   (int)seen->season, (int)seen->day, (int)seen->verified, (int)seen->unverified);
        if (seen != nullptr && !seen->problem.empty())
            printf("Board %-8s %s\n", board.tag, seen->problem.c_str());
    }
    return 0;
}

// Collects all problems before printing, so one run shows everything to mend. Only an unreadable
// roster ends it early, because the key, the inbox and the boards to look at are all named there.
int coordinator_check() {
    Roster roster;
    std::string error;
    std::vector<std::string> problems;
    if (coordinator_roster(&roster, &error) != 0) {
        printf("league check: %s\n", error.c_str());
        return 1;
    }
    LeagueSecretKey secret;
    std::string problem = coordinator_key_problem(roster.key, &secret);
    league_forget_secret_key(&secret);
    if (!problem.empty())
        problems.push_back(problem);
    for (const char *dir : {KEPT_DAYS_DIR, SENT_DIR})
        if (!(problem = folder_problem(dir)).empty())
            problems.push_back(std::string(dir) + "/ " + problem);
    // The inbox is the path set in the roster, which need not be the default folder init made.
    if (!(problem = folder_problem(roster.inbox)).empty())
        problems.push_back("inbox " + roster.inbox + " " + problem);
    for (const RosterBoard &board : roster.boards) {
        // At most one problem for each board: the outbox is looked at only once the public key has
        // proved readable.
        if ((problem = public_key_problem(board.public_key)).empty())
            problem = coordinator_outbox_problem(board);
        if (!problem.empty())
            problems.push_back(std::string("link ") + board.tag + ": " + problem);
    }
    for (const std::string &p : problems)
        printf("league check: %s\n", p.c_str());
    if (problems.empty())
        printf("league check: ok\n");
    return problems.empty() ? 0 : 1;
}
