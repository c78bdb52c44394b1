/*
 * Gathers the entries of market.act not yet sealed, the records of market.plr and the market's
 * available counts into one signed file per league day, and later hands finished files to the
 * outbox. No counter is kept: the newest earlier sealed file, waiting or sent, tells in its header
 * where the next one's entries begin, so both folders are searched. Sealing writes into
 * league/sealed only after everything has been read and signed. Sending copies files of days
 * before the current one to the outbox and then moves them to league/sealed/sent. The status is
 * worked out from the same two folders.
 */
#include "common/league/activity_seal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/fd_io.h"
#include "common/league/activity_file.h"
#include "common/league/activity_log.h"
#include "common/league/league_files.h"
#include "common/league/league_keys.h"
#include "common/market_file.h"
#include "common/player_block.h"

const char ACTIVITY_SEALED_DIR[] = "league/sealed";
const char ACTIVITY_SENT_DIR[] = "league/sealed/sent";

namespace {

// Season and day come from the file's name, not its contents; first_serial_for checks them against
// the header before relying on them.
struct Sealed {
    std::string name;
    bool sent;   // in league/sealed/sent/
    int32_t season, day;
};

// Strictly earlier, season first: season 1 day 30 is before season 2 day 1. Equal days give false,
// which both the sorting and the choice of files depend on.
bool before(int32_t season, int32_t day, int32_t other_season, int32_t other_day) {
    return season < other_season || (season == other_season && day < other_day);
}

// The board's own sealed files in one folder: names this league and tag make.
void list_sealed(const LeagueConfig *config, const char *dir, bool sent, std::vector<Sealed> *out) {
    DIR *d = opendir(dir);
    // A folder not made yet adds nothing, which is the state before the first seal.
    if (d == nullptr)
        return;
    while (struct dirent *e = readdir(d)) {
        char tag[LEAGUE_TAG_SIZE], own[LEAGUE_DAY_NAME_SIZE];
        int32_t season = 0, day = 0;
        // Parsing alone would accept another board's or league's file. Making the name again from
        // this config and comparing it whole leaves only names this board would write itself.
        if (league_activity_name_parse(e->d_name, tag, &season, &day) != 0 ||
            league_activity_file_name(config->league, config->tag, season, day, own) != 0 ||
            strcmp(own, e->d_name) != 0)
            continue;
        out->push_back({e->d_name, sent, season, day});
    }
    closedir(d);
    // readdir gives no order, and activity_send_final relies on the oldest coming first.
    std::sort(out->begin(), out->end(), [](const Sealed &a, const Sealed &b) {
        return before(a.season, a.day, b.season, b.day);
    });
}

// The head of one of the board's sealed files. 0, or -1 when it cannot be read.
int read_head(const std::string &path, ActivityFileHead *head) {
    unsigned char header[ACTIVITY_FILE_HEADER_SIZE];
    // O_NOFOLLOW refuses a symbolic link in the file's place, and O_NONBLOCK keeps the open from
    // hanging on a FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int64_t got = fd_read_at(fd, header, sizeof header, 0);
    close(fd);
    return got == (int64_t)sizeof header ? activity_file_head(header, head) : -1;
}

std::vector<Sealed> all_sealed(const LeagueConfig *config) {
    std::vector<Sealed> files;
    list_sealed(config, ACTIVITY_SEALED_DIR, false, &files);
    list_sealed(config, ACTIVITY_SENT_DIR, true, &files);
    // Each list is sorted only within itself, and a waiting file may be older or newer than a sent
    // one, so the joined list is sorted again.
    std::sort(files.begin(), files.end(), [](const Sealed &a, const Sealed &b) {
        return before(a.season, a.day, b.season, b.day);
    });
    return files;
}

// The mailer reads the outbox as a user of its own (Debian's binkd runs as ftn), as it reads
// the coordinator's day files: the copy there is readable by all, like theirs.
constexpr mode_t OUTBOX_MODE = 0644;

std::string path_of(const Sealed &s) {
    return std::string(s.sent ? ACTIVITY_SENT_DIR : ACTIVITY_SEALED_DIR) + "/" + s.name;
}

// A whole regular file into bytes. 0, or -1 with errno.
int read_whole(const std::string &path, std::vector<unsigned char> *bytes) {
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat status;
    int rc = -1;
    // Only a regular file has a size that says how much there is to read; a read that comes out
    // shorter than that size fails.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        bytes->resize((size_t)status.st_size);
        rc = fd_read_at(fd, bytes->data(), status.st_size, 0) == status.st_size ? 0 : -1;
        if (rc != 0 && errno == 0)
            errno = EIO;
    } else if (errno == 0) {
        errno = EINVAL;
    }
    close(fd);
    return rc;
}

// Where the entries of the file for (season, day) begin: after the newest sealed file before
// it. 1 with none; -1 when that file cannot be read or is not one of ours.
int64_t first_serial_for(const LeagueConfig *config, int32_t season, int32_t day,
                         std::string *from) {
    std::vector<Sealed> files = all_sealed(config);
    const Sealed *last = nullptr;
    // The list ascends, so the last match is the newest earlier file. One for the same day does
    // not match: sealing a day again starts from the same serial as before.
    for (const Sealed &s : files)
        if (before(s.season, s.day, season, day))
            last = &s;
    if (last == nullptr)
        return 1;
    *from = path_of(*last);
    ActivityFileHead head;
    // A renamed file would give a start belonging to another day, so name and header must agree.
    if (read_head(*from, &head) != 0 || head.season != last->season || head.day != last->day ||
        head.first_serial < 1 || head.entries < 0)
        return -1;
    // A file that begins at serial 41 with 9 entries ends at 49, so the next begins at 50. A file
    // with no entries passes its own start on.
    return head.first_serial + head.entries;
}

// market.act's entries from serial `first` on. 0, or -1 and why.
int read_entries(int64_t first, std::vector<ActivityEntry> *entries, std::string *why) {
    ActivityReader reader;
    int rc = activity_reader_open(&reader, ACTIVITY_LOG_PATH);
    if (rc == ACTIVITY_NO_LOG) {
        // With nothing sealed before, a missing log just means no entries. Otherwise sealed
        // entries have vanished from it, and that is an error.
        if (first == 1)
            return 0;
        *why = "market.act is missing, but entries up to serial " + std::to_string(first - 1) +
               " were sealed";
        return -1;
    }
    // Entry n is the log's slot n: the reader starts at the first one not yet sealed.
    if (rc == ACTIVITY_END) {
        // For first = 50 the log must hold slots 0 to 49, 6400 bytes. Exactly that size passes and
        // yields no new entries.
        if (reader.size < first * ACTIVITY_SLOT_SIZE) {
            *why = "market.act holds fewer entries than the " + std::to_string(first - 1) +
                   " sealed";
            activity_reader_close(&reader);
            return -1;
        }
        // Position and expected serial must move together, or the reader would take the first
        // entry for one out of order. Entries skipped here are not checked again.
        reader.at = first * ACTIVITY_SLOT_SIZE;
        reader.next_serial = first;
    }
    ActivityEntry e;
    while (rc == ACTIVITY_END && (rc = activity_reader_next(&reader, &e)) == ACTIVITY_ENTRY) {
        entries->push_back(e);
        // END doubles as "go on" here: each entry sets it back, so after the loop it means the log
        // ended soundly. A failed open never enters the loop and keeps its own result.
        rc = ACTIVITY_END;
    }
    activity_reader_close(&reader);
    if (rc == ACTIVITY_END)
        return 0;
    *why = rc == ACTIVITY_DAMAGED ? "market.act is damaged" : "market.act cannot be read";
    return -1;
}

// market.plr's whole records in file order. 0, or -1 with errno.
int read_records(std::vector<Player> *records) {
    int fd;
    do {
        fd = open("market.plr", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // A missing market.plr counts as no records, not as a failure.
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    static PlayerBlockReader reader;
    player_reader_init(&reader, fd);
    Player p;
    int rc;
    while ((rc = player_reader_next(&reader, &p)) == 1)
        records->push_back(p);
    close(fd);
    return rc == 0 ? 0 : -1;
}

void set_text(char *field, int width, const char *text) {
    // The field is zeroed to its full width and at most width - 1 bytes are copied, so it always
    // ends in a NUL; a longer text is cut.
    memset(field, 0, (size_t)width);
    memcpy(field, text, strnlen(text, (size_t)width - 1));
}

}   // namespace

// The words finish a sentence that begins with the key's path. Every other result, LEAGUE_KEY_OK
// included, gives "cannot be read", so this is for failures only.
const char *activity_key_problem(int key_result) {
    return key_result == LEAGUE_KEY_MISSING   ? "is missing"
           : key_result == LEAGUE_KEY_EXPOSED ? "may be read by others than its owner"
           : key_result == LEAGUE_KEY_BAD     ? "is not a league secret key file"
                                              : "cannot be read";
}

// Sealing needs both a key to sign with and an outbox to send through. *why is set either way, to
// an empty string when sealing is on.
int activity_sealing_on(const LeagueConfig *config, const char **why) {
    bool key = config->key[0] != '\0', outbox = config->outbox[0] != '\0';
    *why = key && outbox ? ""
           : key         ? "no outbox in league.cfg"
           : outbox      ? "no key in league.cfg"
                         : "no key and no outbox in league.cfg";
    return key && outbox;
}

int activity_seal(const LeagueConfig *config, const LeagueState *state, int32_t next_season,
                  int32_t next_day, const unsigned char market_bytes[MARKET_FILE_SIZE],
                  ActivitySealed *sealed, char *why, size_t why_size) {
    // Static storage is shared by all calls, so two must not run at once, and whatever an earlier
    // call left has to be overwritten or cleared.
    static ActivityFile file;
    static Market board;
    market_decode(market_bytes, &board);
    memset(file.league, 0, sizeof file.league);
    set_text(file.league, LEAGUE_NAME_SIZE, config->league);
    set_text(file.tag, LEAGUE_TAG_SIZE, config->tag);
    // With a state, the file is for the day that state records. Without one it is a baseline,
    // dated the day before the next: next_day 1 gives day 0, which then counts as earlier when day
    // 1 is sealed.
    if (state != nullptr) {
        file.season = state->season;
        file.day = state->day;
        file.sequence = state->sequence;
        memcpy(file.date, state->date, DATE_SIZE);
        file.flags = 0;
    } else {
        file.season = next_season;
        file.day = next_day - 1;
        file.sequence = 0;
        memcpy(file.date, board.last_update, DATE_SIZE);
        // The market's date is copied as raw bytes and might fill the field, so its end is forced.
        file.date[DATE_SIZE - 1] = '\0';
        file.flags = ACTIVITY_FILE_BASELINE;
    }
    char name[LEAGUE_DAY_NAME_SIZE];
    if (league_activity_file_name(config->league, config->tag, file.season, file.day, name) != 0) {
        snprintf(why, why_size, "no activity file name for day %d of season %d", file.day,
                 file.season);
        return -1;
    }
    std::string from;
    // from is filled with the path of the earlier file used, so that the message below can name
    // the one at fault.
    file.first_serial = first_serial_for(config, file.season, file.day, &from);
    if (file.first_serial < 1) {
        snprintf(why, why_size, "%s cannot be read", from.c_str());
        return -1;
    }
    // A call that failed part way returns without emptying these, and the readers only add to the
    // end; without clearing, old entries would be sealed twice.
    file.entries.clear();
    file.records.clear();
    std::string problem;
    if (read_entries(file.first_serial, &file.entries, &problem) != 0) {
        snprintf(why, why_size, "%s", problem.c_str());
        return -1;
    }
    if (read_records(&file.records) != 0) {
        snprintf(why, why_size, "market.plr: %s", strerror(errno));
        return -1;
    }
    // The counts come from the market bytes the caller passed in, not from a fresh read of the
    // file.
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            file.available[c][k] = board.companies[c].available[k];

    LeagueSecretKey key;
    int key_rc = league_read_secret_key(config->key, &key);
    if (key_rc != LEAGUE_KEY_OK) {
        snprintf(why, why_size, "the board's key %s %s", config->key, activity_key_problem(key_rc));
        return -1;
    }
    static std::vector<unsigned char> bytes;
    int rc = activity_file_encode(&file, &key, &bytes);
    // The secret key is wiped as soon as the encoding is over, before its result is looked at, so
    // a failure does not leave it in memory.
    league_forget_secret_key(&key);
    if (rc != ACTIVITY_FILE_OK) {
        snprintf(why, why_size, "%s",
                 rc == ACTIVITY_FILE_BAD
                     ? "market.act, market.plr or market.dat holds what no activity file can"
                     : "signing failed");
        return -1;
    }
    // The sent folder lies inside the sealed one, so once it exists the folder the file is put
    // into exists too.
    if (league_make_folder(ACTIVITY_SENT_DIR) != 0 ||
        league_file_put(ACTIVITY_SEALED_DIR, name, bytes.data(), (int64_t)bytes.size()) != 0) {
        snprintf(why, why_size, "%s/%s: %s", ACTIVITY_SEALED_DIR, name, strerror(errno));
        return -1;
    }
    sealed->season = file.season;
    sealed->day = file.day;
    // The counts are taken before the lists are emptied below.
    sealed->entries = (int64_t)file.entries.size();
    sealed->records = (int64_t)file.records.size();
    sealed->baseline = file.flags == ACTIVITY_FILE_BASELINE;
    bytes.clear();
    bytes.shrink_to_fit();
    file.entries = {};
    file.records = {};
    return 0;
}

int activity_send_final(const LeagueConfig *config, const LeagueState *state,
                        void (*report)(const char *line)) {
    std::vector<Sealed> files;
    list_sealed(config, ACTIVITY_SEALED_DIR, false, &files);
    int sent = 0;
    char line[2 * LEAGUE_PATH_SIZE];
    for (const Sealed &s : files) {
        // With the state at season 2 day 17, day 16's file goes out and day 17's stays, as it may
        // still be sealed again.
        if (!before(s.season, s.day, state->season, state->day))
            continue;
        // The copy goes to the outbox before the file is moved. Stopping between the two means it
        // is sent again later, whereas the other order could lose it.
        std::vector<unsigned char> bytes;
        std::string path = path_of(s);
        if (read_whole(path, &bytes) != 0) {
            snprintf(line, sizeof line, "%s not sent: %s: %s", s.name.c_str(), path.c_str(),
                     strerror(errno));
        } else if (league_file_put(config->outbox, s.name.c_str(), bytes.data(),
                                   (int64_t)bytes.size(), OUTBOX_MODE) != 0) {
            snprintf(line, sizeof line, "%s not sent: %s/%s: %s", s.name.c_str(), config->outbox,
                     s.name.c_str(), strerror(errno));
        } else if (league_make_folder(ACTIVITY_SENT_DIR) != 0 ||
                   league_file_move(path.c_str(), ACTIVITY_SENT_DIR, s.name.c_str()) != 0) {
            // The file is in the outbox but still in the sealed folder, so the next call sends it
            // once more.
            snprintf(line, sizeof line, "%s sent, but not marked sent: %s: %s", s.name.c_str(),
                     ACTIVITY_SENT_DIR, strerror(errno));
        } else {
            snprintf(line, sizeof line, "sent %s", s.name.c_str());
            sent++;
            if (report != nullptr)
                report(line);
            continue;
        }
        // The first failure ends the run with -1, even if earlier files went out. Those not
        // reached stay in the sealed folder for the next call.
        if (report != nullptr)
            report(line);
        return -1;
    }
    league_folder_trim(ACTIVITY_SENT_DIR, LEAGUE_FOLDER_KEEP);
    return sent;
}

int activity_seal_status(const LeagueConfig *config, ActivitySealStatus *status) {
    memset(status, 0, sizeof *status);
    struct stat folder;
    // A folder that exists but cannot be listed would look like one with nothing sealed, so it is
    // reported as a failure. A missing folder is not.
    if (stat(ACTIVITY_SEALED_DIR, &folder) == 0 && access(ACTIVITY_SEALED_DIR, R_OK | X_OK) != 0)
        return -1;
    std::vector<Sealed> files = all_sealed(config);
    // Every file not yet moved counts as waiting, the current day's included.
    for (const Sealed &s : files)
        status->waiting += !s.sent;
    if (files.empty())
        return 0;
    const Sealed &last = files.back();
    status->last_season = last.season;
    status->last_day = last.day;
    ActivityFileHead head;
    // An unreadable header leaves last_baseline at 0 and is no failure, since season and day are
    // already known from the name.
    if (read_head(path_of(last), &head) == 0)
        status->last_baseline = (head.flags & ACTIVITY_FILE_BASELINE) != 0;
    return 0;
}
