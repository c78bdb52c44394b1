// marketctl league join, import, and the board's half of status and check: the game directory
// as a board of a league (league.cfg beside market.dat).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/dates.h"
#include "common/game_files.h"
#include "common/league/activity_seal.h"
#include "common/league/league_config.h"
#include "common/league/league_day_name.h"
#include "common/league/league_files.h"
#include "common/league/league_import.h"
#include "common/league/league_keys.h"
#include "common/league/league_ranking_take.h"
#include "common/league/league_state.h"
#include "marketctl/commands.h"
#include "marketctl/league_board.h"
#include "doorlog/door_log.h"

namespace {

// join makes these folders and check demands that each is there and writable, so a folder added
// here is covered by both.
const char *const BOARD_FOLDERS[] = {LEAGUE_DAYS_DIR, LEAGUE_HELD_DIR, LEAGUE_BAD_DIR,
                                     LEAGUE_REFUSED_DIR};

// league.cfg read, or a line on stderr saying why not. 0 when read.
int read_board_config(LeagueConfig *config) {
    // league_config_read fills error for a bad file, and that text is printed as it stands; a file
    // that is not there gets its own message.
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    int rc = league_config_read(config, error);
    if (rc == LEAGUE_CONFIG_NONE)
        fprintf(stderr, "marketctl: no league.cfg here: this game directory is in no league\n");
    else if (rc == LEAGUE_CONFIG_BAD)
        fprintf(stderr, "marketctl: %s\n", error);
    return rc == LEAGUE_CONFIG_OK ? 0 : -1;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool is_folder(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The regular files of a folder whose names are day files' names.
std::vector<std::string> day_files(const char *dir) {
    // A folder that cannot be opened gives an empty list, the same as an empty folder. The names
    // come in the order readdir gives them, which is not day order.
    std::vector<std::string> names;
    DIR *d = opendir(dir);
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d)) {
        int32_t season = 0, day = 0;
        if (league_day_name_parse(e->d_name, &season, &day) == 0)
            names.push_back(e->d_name);
    }
    closedir(d);
    return names;
}

int count_files(const char *dir) {
    int count = 0;
    DIR *d = opendir(dir);
    if (d == nullptr)
        return 0;
    // Adds 1 for each name that does not begin with a dot, which leaves out "." and ".." along
    // with hidden files.
    while (struct dirent *e = readdir(d))
        count += e->d_name[0] != '.';
    closedir(d);
    return count;
}

// Each line of an import goes to the sysop and, as a session's import does, to the door log.
void print_line(const char *line) {
    printf("league: %s\n", line);
    door_log("league: %s (marketctl league import)", line);
}

// Turns the negative result of league_import into words for both the door log and stderr. Each
// text also says what became of the days, so a new result code needs its own case to avoid the
// bare "failed".
const char *import_failure(int rc) {
    switch (rc) {
    case LEAGUE_IMPORT_BUSY:
        return "market.lck is held by another copy: nothing imported";
    case LEAGUE_IMPORT_UNREADABLE:
        return "market.dat or market.lgd cannot be read, or market.jnl cannot be finished: "
               "nothing imported ('marketctl check' tells more)";
    case LEAGUE_IMPORT_NOT_SAVED:
        return "a day could not be applied: it and the days after it wait";
    case LEAGUE_IMPORT_NO_KEY:
        return "the coordinator's public key file cannot be read: nothing imported";
    case LEAGUE_IMPORT_NO_MARKET:
        return "no market.dat yet: the first session makes it, then days can be imported";
    default:
        return "failed";
    }
}

// The status's lines on sealing: on or off and why, the last sealed day, what waits to go.
void print_sealing(const LeagueConfig *config) {
    const char *off = nullptr;
    // When sealing is off, off is set to the reason, which is then the only line printed.
    if (!activity_sealing_on(config, &off)) {
        printf("sealing: off (%s)\n", off);
        return;
    }
    LeagueSecretKey secret;
    int key_rc = league_read_secret_key(config->key, &secret);
    // The id shown is worked out from the secret key itself, so it appears only when that key can
    // really be read.
    if (key_rc == LEAGUE_KEY_OK) {
        LeaguePublicKey board;
        league_public_half(&secret, &board);
        char id[2 * LEAGUE_KEY_ID_SIZE + 1];
        league_key_id_text(&board, id);
        printf("sealing: on (board key id %s, outbox %s)\n", id, config->outbox);
    } else {
        printf("sealing: stopped: the board's key %s %s; no day is applied until it can be "
               "used\n",
               config->key, activity_key_problem(key_rc));
    }
    // Reached from both branches, so the secret is wiped whether or not the key could be used.
    league_forget_secret_key(&secret);
    ActivitySealStatus status;
    if (activity_seal_status(config, &status) != 0) {
        printf("last sealed day: %s cannot be read\n", ACTIVITY_SEALED_DIR);
        return;
    }
    // Season 0 stands for nothing sealed yet. A baseline is named by the day that follows it: with
    // last_day 0 the line reads "the baseline before day 1".
    if (status.last_season == 0)
        printf("last sealed day: none yet\n");
    else if (status.last_baseline)
        printf("last sealed day: the baseline before day %d of season %d\n", status.last_day + 1,
               status.last_season);
    else
        printf("last sealed day: day %d of season %d\n", status.last_day, status.last_season);
    printf("waiting to be sent: %d\n", status.waiting);
}

}   // namespace

// Checks every argument first, then makes the folders, and writes league.cfg last. A failure on
// the way may leave folders behind but no league.cfg, so the same join can be run again. The four
// arguments are the league name, the board tag, the coordinator's public key file and the inbox.
int league_board_join(const CtlOptions &options) {
    const std::vector<std::string> &a = options.league_args;
    LeagueConfig config;
    memset(&config, 0, sizeof config);
    struct stat status;
    // An existing league.cfg is never overwritten; lstat makes even a dangling link count as one.
    if (lstat(LEAGUE_CONFIG_PATH, &status) == 0) {
        fprintf(stderr, "marketctl: league.cfg already exists: nothing written\n");
        return 1;
    }
    if (!league_name_sound(a[0].c_str())) {
        fprintf(stderr, "marketctl: a league name is 1 to 31 printable characters\n");
        return 1;
    }
    if (!league_tag_sound(a[1].c_str())) {
        fprintf(stderr, "marketctl: a board tag is 1 to 8 letters or digits, not '%s'\n",
                a[1].c_str());
        return 1;
    }
    // A path must leave room for its terminator, or the copies into config below would cut it
    // short. A newline is refused because it would break the path over two lines of the config
    // text. An empty outbox or key passes, as both are optional.
    for (const std::string *path : {&a[2], &a[3], &options.outbox, &options.league_key})
        if (path->size() >= (size_t)LEAGUE_PATH_SIZE || path->find('\n') != std::string::npos) {
            fprintf(stderr, "marketctl: %s: not a path league.cfg can hold\n", path->c_str());
            return 1;
        }
    LeaguePublicKey key;
    if (league_read_public_key(a[2].c_str(), &key) != LEAGUE_KEY_OK) {
        fprintf(stderr, "marketctl: %s: not a readable league public key file\n", a[2].c_str());
        return 1;
    }
    // The board's key is read only to prove that it can be used; league.cfg stores its path, not
    // its contents.
    if (!options.league_key.empty()) {
        LeagueSecretKey secret;
        int key_rc = league_read_secret_key(options.league_key.c_str(), &secret);
        // Wiped before key_rc is tested, so the early return leaves no secret behind.
        league_forget_secret_key(&secret);
        if (key_rc != LEAGUE_KEY_OK) {
            fprintf(stderr, "marketctl: %s: the board's secret key file %s\n",
                    options.league_key.c_str(), activity_key_problem(key_rc));
            return 1;
        }
    }
    // The outbox may be empty, which means none was given, and no folder is made for it.
    for (const std::string *dir : {&a[3], &options.outbox})
        if (!dir->empty() && league_make_folder(dir->c_str()) != 0) {
            fprintf(stderr, "marketctl: %s: not a folder and cannot be made: %s\n", dir->c_str(),
                    strerror(errno));
            return 1;
        }
    // Made here so that the import finds them in place; these are relative paths, so the working
    // directory must be the game directory.
    for (const char *dir : BOARD_FOLDERS)
        if (league_make_folder(dir) != 0) {
            fprintf(stderr, "marketctl: %s cannot be made: %s\n", dir, strerror(errno));
            return 1;
        }
    snprintf(config.league, sizeof config.league, "%s", a[0].c_str());
    snprintf(config.tag, sizeof config.tag, "%s", a[1].c_str());
    snprintf(config.coordinator, sizeof config.coordinator, "%s", a[2].c_str());
    snprintf(config.inbox, sizeof config.inbox, "%s", a[3].c_str());
    snprintf(config.outbox, sizeof config.outbox, "%s", options.outbox.c_str());
    snprintf(config.key, sizeof config.key, "%s", options.league_key.c_str());
    static char text[LEAGUE_CONFIG_TEXT_SIZE];
    int length = league_config_text(&config, text);
    // The step that makes the directory a board: from here on the other commands find a
    // league.cfg.
    if (league_file_put(".", LEAGUE_CONFIG_PATH, (const unsigned char *)text, length) != 0) {
        fprintf(stderr, "marketctl: league.cfg could not be written: %s\n", strerror(errno));
        return 1;
    }
    char id[2 * LEAGUE_KEY_ID_SIZE + 1];
    league_key_id_text(&key, id);
    printf("league.cfg: board %s of league %s, coordinator key id %s; day files are taken from "
           "%s\n",
           config.tag, config.league, id, config.inbox);
    const char *off = nullptr;
    // Asks the same function that print_sealing asks, so join and status agree on whether the
    // board seals and why not.
    if (activity_sealing_on(&config, &off))
        printf("league.cfg: each day left is sealed with the board's key and sent to %s\n",
               config.outbox);
    else
        printf("league.cfg: no activity files are sealed (%s)\n", off);
    return 0;
}

int league_board_import(const CtlOptions &) {
    LeagueConfig config;
    if (read_board_config(&config) != 0)
        return 1;
    char today[DATE_SIZE];
    // The values are matched to the fields by position, so the order must follow the struct.
    // print_line is the callback that receives each line of the import.
    LeagueImportOptions options =
        {today_string(today), nullptr, CTL_LEAGUE_WAIT_MS, -1, nullptr, nullptr, print_line};
    LeagueImportSummary summary;
    // The log has to be open before the import starts, because print_line writes to it during the
    // run.
    door_log_open(nullptr, 0, game_file_refused_for_log);
    int rc = league_import(&config, &options, &summary);
    // Only a negative result is a failure. It is logged here, before the log is closed, and told
    // on stderr afterwards.
    if (rc < 0)
        door_log("league: no day applied: %s (marketctl league import)", import_failure(rc));
    door_log_close();
    fflush(stdout);   // the lines per file come before the summary in a log of both
    if (rc < 0) {
        fprintf(stderr, "marketctl: league import: %s\n", import_failure(rc));
        return 1;
    }
    // An import that found nothing is a success too, and this line keeps it from ending in
    // silence.
    if (summary.candidates == 0)
        printf("league: no day files in %s\n", config.inbox);
    return 0;
}

// Reports on the board without applying anything. A coordinator key or league state that cannot be
// read is shown as such and the report goes on; only a failed league.cfg ends it with 1.
int league_board_status(const CtlOptions &) {
    LeagueConfig config;
    if (read_board_config(&config) != 0)
        return 1;
    printf("league: %s\nboard: %s\n", config.league, config.tag);
    LeaguePublicKey key;
    // The starting text is what gets printed when the key cannot be read; a good key overwrites it
    // with its id.
    char id[2 * LEAGUE_KEY_ID_SIZE + 1] = "unreadable";
    bool have_key = league_read_public_key(config.coordinator, &key) == LEAGUE_KEY_OK;
    if (have_key)
        league_key_id_text(&key, id);
    printf("coordinator key: %s (%s)\n", id, config.coordinator);
    LeagueState state;
    unsigned char bytes[LEAGUE_STATE_SIZE];
    // The result is kept for the inbox part below, where state may be used only if this was
    // LEAGUE_STATE_OK.
    int read = league_state_read(&state, bytes);
    if (read == LEAGUE_STATE_OK)
        printf("season: %d\nlast applied day: day %d (%s), sequence %lld\n", state.season,
               state.day, state.date, (long long)state.sequence);
    else
        printf("season: -\nlast applied day: %s\n",
               read == LEAGUE_STATE_NONE ? "none yet" : "market.lgd is damaged");
    // The inbox's sound days after the last applied one, and the first missing day.
    std::vector<std::string> inbox = day_files(config.inbox);
    int waiting = 0;
    bool next_there = false;
    // Static, as the file buffer and the decoded day are large for the stack; both are reused for
    // each file in turn.
    static unsigned char file[LEAGUE_FILE_LIMIT + 1];
    static LeagueDay day;
    for (const std::string &name : inbox) {
        int64_t size = 0;
        std::string path = std::string(config.inbox) + "/" + name;
        // A file counts only if it decodes as a day of this league under the coordinator's key.
        // Without that key nothing can be checked, so no file counts at all.
        if (!have_key || league_file_get(path.c_str(), file, &size) != 0 ||
            league_day_decode(file, (size_t)size, &key, config.league, &day) != LEAGUE_DAY_OK)
            continue;
        // Skips days already behind the board. After day 5 of season 2, day 5 itself and any day
        // of season 1 are passed over.
        if (read == LEAGUE_STATE_OK &&
            (day.season < state.season || (day.season == state.season && day.day <= state.day)))
            continue;
        waiting++;
        // After day 5 of season 2, the next day is day 6 of season 2 or day 1 of a later season;
        // day 8 only waits. With no readable state any sound day is taken as the next, and the
        // test comes first so that state is not looked at then.
        if (read != LEAGUE_STATE_OK || (day.season == state.season && day.day == state.day + 1) ||
            (day.season > state.season && day.day == 1))
            next_there = true;
    }
    // The last branch is reached only with a readable state, since without one any waiting day
    // sets next_there. With days 7 and 8 in the inbox after day 5, it prints 2 days waiting for
    // day 6.
    if (waiting == 0)
        printf("in the inbox: no day to apply\n");
    else if (next_there)
        printf("in the inbox: %d day(s) to apply at the next session or league import\n", waiting);
    else
        printf("in the inbox: %d day(s) waiting for day %d of season %d\n", waiting, state.day + 1,
               state.season);
    printf("held: %d (a newer format than this program reads)\n",
           (int)day_files(LEAGUE_HELD_DIR).size());
    printf("bad: %d\nrefused: %d\n", count_files(LEAGUE_BAD_DIR), count_files(LEAGUE_REFUSED_DIR));
    printf("%s\n", league_ranking_status(&config));
    print_sealing(&config);
    return 0;
}

// Prints a single line and returns 0 or 1. The first fault found is the one reported: each later
// test either hangs on an else or runs only while failure is empty.
int league_board_check(const CtlOptions &) {
    LeagueConfig config;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    int rc = league_config_read(&config, error);
    std::string failure;
    if (rc != LEAGUE_CONFIG_OK) {
        failure = rc == LEAGUE_CONFIG_NONE ? "no league.cfg" : error;
    } else {
        LeaguePublicKey key;
        int key_rc = league_read_public_key(config.coordinator, &key);
        if (key_rc != LEAGUE_KEY_OK)
            failure = std::string("link coordinator: key ") + config.coordinator +
                      (key_rc == LEAGUE_KEY_MISSING ? " is missing" : " is not a public key file");
        else if (!is_folder(config.inbox))
            failure = std::string("link coordinator: inbox ") + config.inbox + " is not a folder";
        else if (access(config.inbox, R_OK | W_OK | X_OK) != 0)
            failure = std::string("link coordinator: inbox ") + config.inbox +
                      " is not readable and writable";
        else if (config.outbox[0] != '\0' &&
                 (!is_folder(config.outbox) || access(config.outbox, W_OK | X_OK) != 0))
            failure = std::string("link coordinator: outbox ") + config.outbox + " is not writable";
        LeagueSecretKey secret;
        // A board without a key is in order, so an empty path counts as a good key.
        int secret_rc = config.key[0] == '\0' ? LEAGUE_KEY_OK
                                              : league_read_secret_key(config.key, &secret);
        league_forget_secret_key(&secret);
        // The key was read regardless, but its fault is told only if the link to the coordinator
        // had none.
        if (failure.empty() && secret_rc != LEAGUE_KEY_OK)
            failure = std::string("the board's key ") + config.key + " " +
                      activity_key_problem(secret_rc);
        for (const char *dir : BOARD_FOLDERS)
            if (failure.empty() && (!is_folder(dir) || access(dir, W_OK | X_OK) != 0))
                failure = std::string(dir) + " is not a writable folder";
        LeagueState state;
        unsigned char bytes[LEAGUE_STATE_SIZE];
        // Only a damaged state fails the check; a board that has applied no day yet has no state,
        // and that is fine.
        if (failure.empty() && league_state_read(&state, bytes) == LEAGUE_STATE_BAD)
            failure = "market.lgd is damaged";
    }
    // The fault goes to stdout, in the same place as the "ok" line, and the exit status tells the
    // two apart.
    if (!failure.empty()) {
        printf("league check: %s\n", failure.c_str());
        return 1;
    }
    printf("league check: ok\n");
    return 0;
}
