/*
 * Takes league days from the inbox and the held folder and applies them to the board's market in
 * order, with the data lock held exclusively. Files are picked by name, decoded and sorted once,
 * and then the next day is chosen against the stored league state, applied, and the choice made
 * again with the state it left. Each applied day is sealed for, copied and committed in that
 * order, so a failure leaves market and state as they were. Files that cannot be used are moved
 * aside with a reason, and days that came too early stay where they are. The work area is shared,
 * so one import runs at a time in a process.
 */
#include "common/league/league_import.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <unistd.h>

#include "common/data_fault.h"
#include "common/data_lock.h"
#include "common/dates.h"
#include "common/default_market.h"
#include "common/league/activity_log.h"
#include "common/league/activity_seal.h"
#include "common/league/league_apply.h"
#include "common/league/league_day_name.h"
#include "common/league/league_files.h"
#include "common/league/league_keys.h"
#include "common/league/league_ranking_take.h"
#include "common/league/league_state.h"
#include "common/market_file.h"
#include "common/market_store.h"
#include "common/player_update.h"
#include "common/wait_clock.h"

const char LEAGUE_DAYS_DIR[] = "league/days";
const char LEAGUE_HELD_DIR[] = "league/held";
const char LEAGUE_BAD_DIR[] = "league/bad";
const char LEAGUE_REFUSED_DIR[] = "league/refused";

namespace {

constexpr int MAX_CANDIDATES = 512;   // per import; any further ones wait for the next
constexpr int NAME_MAX_SIZE = 256;

// The way goes from SORT_UNREAD to one of the others. Only SORT_SOUND candidates are weighed
// against the state, and SORT_DONE ones are not looked at again in this import.
enum Sort {
    SORT_UNREAD = 0,   // not yet looked at
    SORT_SOUND = 1,    // decoded: waits, or is the next day
    SORT_DONE = 2,     // moved, removed, applied or held where it is
};

// One file found in a folder. The season and day in its name are a claim until look_at has
// compared them with the content.
struct Candidate {
    int folder;                 // 0 the inbox, 1 league/held/
    char name[NAME_MAX_SIZE];   // as found
    int32_t name_season;        // what the name says
    int32_t name_day;
    int sort;         // Sort
    int32_t season;   // what the signed content says, once SORT_SOUND
    int32_t day;
    int64_t sequence;
    char date[DATE_SIZE];
};

// All that one import works on. state_bytes and market_bytes follow what is on disk: they are the
// "before" of the next change, so they must be brought up to date after each applied day.
struct Import {
    const LeagueConfig *config;
    const LeagueImportOptions *options;
    LeagueImportSummary *summary;
    LeaguePublicKey key;
    unsigned char key_id[LEAGUE_KEY_ID_SIZE];
    bool have_state;
    LeagueState state;
    unsigned char state_bytes[LEAGUE_STATE_SIZE];
    unsigned char market_bytes[MARKET_FILE_SIZE];   // market.dat as it stands
    int count;
    Candidate candidates[MAX_CANDIDATES];
};

// Static because of its size, and so it keeps the last import's contents: league_import and
// import_locked set again what they use.
Import work;
// Holds the last file read, by look_at or by apply_day; a later read overwrites it.
unsigned char file_bytes[LEAGUE_FILE_LIMIT + 1];

void report(const Import *in, const char *format, ...) __attribute__((format(printf, 2, 3)));

void report(const Import *in, const char *format, ...) {
    // Without a report function the messages are dropped; a longer line than the buffer is cut,
    // not overrun.
    if (in->options->report == nullptr)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    in->options->report(line);
}

const char *folder_of(const LeagueConfig *config, int folder) {
    return folder == 0 ? config->inbox : LEAGUE_HELD_DIR;
}

void path_of(const Import *in, const Candidate *c, char *path, size_t size) {
    snprintf(path, size, "%s/%s", folder_of(in->config, c->folder), c->name);
}

// The candidates of both folders by their names; returns their count.
int list_candidates(const LeagueConfig *config, Candidate *out, int limit) {
    int count = 0;
    for (int folder = 0; folder < 2; folder++) {
        DIR *dir = opendir(folder_of(config, folder));
        // A folder that is missing or cannot be opened counts as empty.
        if (dir == nullptr)
            continue;
        while (struct dirent *e = readdir(dir)) {
            int32_t season = 0, day = 0;
            // A name that is no day file's name is passed over and its file left alone. The length
            // test keeps the copy below from cutting a name, which would then point at no file.
            if (strlen(e->d_name) >= NAME_MAX_SIZE ||
                league_day_name_parse(e->d_name, &season, &day) != 0)
                continue;
            if (out != nullptr && count < limit) {
                Candidate *c = &out[count];
                memset(c, 0, sizeof *c);
                c->folder = folder;
                snprintf(c->name, sizeof c->name, "%s", e->d_name);
                c->name_season = season;
                c->name_day = day;
            }
            // Counts beyond the limit too, so the result may be larger than the number of entries
            // filled in; the caller has to bound it.
            count++;
        }
        closedir(dir);
    }
    return count;
}

void move_aside(Import *in, Candidate *c, const char *dir, int *counter) {
    char path[2 * LEAGUE_PATH_SIZE];
    path_of(in, c, path, sizeof path);
    if (league_file_move(path, dir, c->name) == 0)
        (*counter)++;
    // Done even when the move failed, so the import cannot come back to the same file again and
    // again; only a file that did move is counted.
    c->sort = SORT_DONE;
}

void to_bad(Import *in, Candidate *c, const char *why) {
    report(in, "bad %s: %s", c->name, why);
    move_aside(in, c, LEAGUE_BAD_DIR, &in->summary->bad);
}

void to_refused(Import *in, Candidate *c, const char *why) {
    report(in, "refused %s: %s", c->name, why);
    move_aside(in, c, LEAGUE_REFUSED_DIR, &in->summary->refused);
}

int decode_day(const Import *in, const unsigned char *bytes, int64_t size, LeagueDay *day) {
    // The caller may put its own decoder in place of league_day_decode; both the first look and
    // the second read before applying go through it.
    LeagueDayDecoder decode = in->options->decode ? in->options->decode : league_day_decode;
    return decode(bytes, (size_t)size, &in->key, in->config->league, day);
}

// Reads and decodes one candidate and sorts out what needs no state; a sound one becomes
// SORT_SOUND.
void look_at(Import *in, Candidate *c) {
    static LeagueDay day;
    char path[2 * LEAGUE_PATH_SIZE];
    path_of(in, c, path, sizeof path);
    int64_t size = 0;
    int got = league_file_get(path, file_bytes, &size);
    if (got == -1) {
        // The read fails for a missing file too, and one that a mailer has just taken away is no
        // bad file.
        if (access(path, F_OK) != 0 && errno == ENOENT) {
            c->sort = SORT_DONE;   // gone meanwhile (another folder's copy, a mailer)
            return;
        }
        to_bad(in, c, "not a regular file");
        return;
    }
    if (got == -2) {
        to_bad(in, c, "larger than 64 KiB");
        return;
    }
    int rc = decode_day(in, file_bytes, size, &day);
    if (rc == LEAGUE_DAY_HELD) {
        c->sort = SORT_DONE;
        // Counted first and taken back if the move fails. A file already in league/held/ is
        // counted at each import but neither moved nor reported again.
        in->summary->held++;
        if (c->folder == 0) {
            char version[32];
            // The version is in bytes 8 and 9, low byte first: 2 and 0 give version 2. A file too
            // short to hold them is shown as version 0.
            snprintf(version, sizeof version, "%u",
                     size >= 10 ? (unsigned)(file_bytes[8] | (file_bytes[9] << 8)) : 0u);
            report(in, "held %s: format version %s", c->name, version);
            char held[2 * LEAGUE_PATH_SIZE];
            path_of(in, c, held, sizeof held);
            if (league_file_move(held, LEAGUE_HELD_DIR, c->name) != 0)
                in->summary->held--;
        }
        return;
    }
    if (rc == LEAGUE_DAY_FORGED) {
        to_bad(in, c, "not signed by the coordinator's key");
        return;
    }
    if (rc == LEAGUE_DAY_FAILED) {
        // Nothing is known of the file: it stays where it is for the next import.
        report(in, "%s not checked: the crypto library did not start", c->name);
        c->sort = SORT_DONE;
        return;
    }
    if (rc == LEAGUE_DAY_BAD) {
        to_bad(in, c, "damaged");
        return;
    }
    if (rc == LEAGUE_DAY_OTHER_LEAGUE) {
        to_refused(in, c, "another league");
        return;
    }
    // The content is signed and the name is not, so a file whose name disagrees is put aside here
    // rather than applied under either number.
    if (day.season != c->name_season || day.day != c->name_day) {
        char why[128];
        snprintf(why, sizeof why, "its name says day %d of season %d, it holds day %d of season %d",
                 c->name_day, c->name_season, day.day, day.season);
        to_bad(in, c, why);
        return;
    }
    // Only the facts needed for the ordering are kept; the market is read again from the file when
    // its turn comes.
    c->sort = SORT_SOUND;
    c->season = day.season;
    c->day = day.day;
    c->sequence = day.sequence;
    memcpy(c->date, day.date, DATE_SIZE);
}

// What place_of finds: apply now, leave for later, remove as already applied, or put aside with a
// reason.
enum Place { PLACE_NEXT, PLACE_WAITS, PLACE_DUPLICATE, PLACE_REFUSED };

// Where a sound candidate stands against the state; why gets the refusal's reason.
int place_of(const Import *in, const Candidate *c, char *why, size_t size) {
    if (!in->have_state) {
        // With no day applied yet, the lowest day of the latest season present starts the board.
        // With day 9 of season 1 and days 5 and 6 of season 2 there, the first is refused, day 5
        // is next and day 6 waits.
        int32_t latest = 0, lowest = INT32_MAX;
        for (int i = 0; i < in->count; i++)
            if (in->candidates[i].sort == SORT_SOUND && in->candidates[i].season > latest)
                latest = in->candidates[i].season;
        for (int i = 0; i < in->count; i++)
            if (in->candidates[i].sort == SORT_SOUND && in->candidates[i].season == latest &&
                in->candidates[i].day < lowest)
                lowest = in->candidates[i].day;
        if (c->season < latest) {
            snprintf(why, size, "an older season (%d) than the latest there (%d)", c->season,
                     latest);
            return PLACE_REFUSED;
        }
        return c->day == lowest ? PLACE_NEXT : PLACE_WAITS;
    }
    const LeagueState &s = in->state;
    if (c->season < s.season) {
        snprintf(why, size, "an older season (%d) than the last applied day's (%d)", c->season,
                 s.season);
        return PLACE_REFUSED;
    }
    // Tested before the date and the sequence, which an old copy of an applied day would also
    // fail: it is then removed as a duplicate instead of being put aside as refused.
    if (c->season == s.season && c->day <= s.day)
        return PLACE_DUPLICATE;
    if (date_day_number(c->date) <= date_day_number(s.date)) {
        snprintf(why, size, "dated %s, not after the last applied day's %s", c->date, s.date);
        return PLACE_REFUSED;
    }
    // The sequence has to rise across seasons too, not just from day to day.
    if (c->sequence <= s.sequence) {
        snprintf(why, size, "sequence %lld is not above the last applied day's %lld",
                 (long long)c->sequence, (long long)s.sequence);
        return PLACE_REFUSED;
    }
    // After day 30 of season 2, the next is day 31 of season 2 or day 1 of a later season. Day 33
    // of season 2 waits, and so does day 2 of season 3.
    if ((c->season == s.season && c->day == s.day + 1) || (c->season > s.season && c->day == 1))
        return PLACE_NEXT;
    return PLACE_WAITS;
}

// The next day to apply, after sorting out the duplicates and refusals the state makes;
// nullptr when none is there. Of several next days the earliest season's goes first.
Candidate *next_day(Import *in) {
    // Runs again after each applied day, so a file that waited may now be next, and a second file
    // for the day just applied turns into a duplicate.
    Candidate *next = nullptr;
    for (int i = 0; i < in->count; i++) {
        Candidate *c = &in->candidates[i];
        if (c->sort != SORT_SOUND)
            continue;
        char why[160];
        int place = place_of(in, c, why, sizeof why);
        if (place == PLACE_DUPLICATE) {
            char path[2 * LEAGUE_PATH_SIZE];
            path_of(in, c, path, sizeof path);
            // Only a file really removed is counted, but it is done with either way.
            if (unlink(path) == 0)
                in->summary->duplicates++;
            c->sort = SORT_DONE;
        } else if (place == PLACE_REFUSED) {
            to_refused(in, c, why);
        } else if (place == PLACE_NEXT &&
                   (next == nullptr || c->season < next->season ||
                    (c->season == next->season && c->sequence < next->sequence))) {
            next = c;
        }
    }
    return next;
}

const char *fault_reason() {
    // The text stays valid until the next call, which is enough for the one report it is put in.
    static char why[160];
    DataFault fault = data_fault_last();
    if (fault.file == nullptr)
        return "the change could not be made";
    snprintf(why, sizeof why, "%s: %s", fault.file, data_fault_reason(fault));
    return why;
}

// The day being applied, for log_day.
int32_t applying_season = 0;
int32_t applying_day = 0;
char applying_date[DATE_SIZE];

// The day's entry in the activity log, in the change that applies it: the rewrite itself is
// the game's own, so one entry says which day it was and whom the purge dropped.
int log_day(const ReturnedUnits *returned, JournalChange *change) {
    static ActivityAppend activity;
    // Zero means there is nothing to log and is passed on as success. A negative result is noted
    // as a fault of the log, so that fault_reason can name the file.
    int logging = activity_append_begin(&activity);
    if (logging <= 0) {
        if (logging < 0)
            data_fault_note(ACTIVITY_LOG_PATH, EBADMSG);
        return logging;
    }
    activity.season = applying_season;
    activity.day = applying_day;
    ActivityEntry entry;
    activity_entry_begin(&entry, ACTIVITY_DAY);
    // The count of dropped players is capped to fit the entry's 32-bit field.
    entry.quantity = returned->dropped > INT32_MAX ? INT32_MAX : (int32_t)returned->dropped;
    entry.digest_before = returned->dropped_names;
    memcpy(entry.record_date, applying_date, DATE_SIZE);
    memcpy(entry.price_date, applying_date, DATE_SIZE);
    (void)activity_append_add(&activity, &entry);
    // Adds the entry to the change being built, so it reaches the disk with the day or not at all.
    activity_append_to(&activity, change);
    return 0;
}

// The activity file of the day the board leaves for `day`, sealed before the change that
// applies it. 0, or -1 (reported) when it could not be: the day is then not applied.
int seal_leaving_day(Import *in, const Candidate *c, const LeagueDay *day) {
    ActivitySealed sealed;
    char why[2 * LEAGUE_PATH_SIZE];
    // Given the market as it stands before the day, and no state when the board has not applied a
    // day yet.
    if (activity_seal(in->config, in->have_state ? &in->state : nullptr, day->season, day->day,
                      in->market_bytes, &sealed, why, sizeof why) != 0) {
        // Without a state there is no last applied day to name, so the message uses the one before
        // the coming day: for day 5 of season 2 it says day 4 of season 2.
        report(in, "%s not applied: day %d of season %d could not be sealed: %s; nothing changed",
               c->name, in->have_state ? in->state.day : day->day - 1,
               in->have_state ? in->state.season : day->season, why);
        return -1;
    }
    if (sealed.baseline)
        report(in, "sealed the baseline before day %d of season %d (%lld entries, %lld players)",
               sealed.day + 1, sealed.season, (long long)sealed.entries, (long long)sealed.records);
    else
        report(in, "sealed day %d of season %d (%lld entries, %lld players)", sealed.day,
               sealed.season, (long long)sealed.entries, (long long)sealed.records);
    return 0;
}

// Applies one day: its copy into league/days/, then the one change. LEAGUE_IMPORT_OK or
// LEAGUE_IMPORT_NOT_SAVED (everything as it was).
int apply_day(Import *in, Candidate *c) {
    static LeagueDay day;
    static Market board;
    char path[2 * LEAGUE_PATH_SIZE];
    path_of(in, c, path, sizeof path);
    int64_t size = 0;
    // Read and decoded a second time, because the data lock does not keep a mailer from replacing
    // the file since the first look. The season, day and sequence must still be those it was
    // chosen by.
    if (league_file_get(path, file_bytes, &size) != 0 ||
        decode_day(in, file_bytes, size, &day) != LEAGUE_DAY_OK || day.season != c->season ||
        day.day != c->day || day.sequence != c->sequence) {
        c->sort = SORT_UNREAD;   // changed under us: looked at again
        look_at(in, c);
        // Reported as no failure: the caller's loop goes on with whatever the new look made of the
        // file.
        return LEAGUE_IMPORT_OK;
    }
    const char *off = nullptr;
    // Comes before anything of the new day is written, while the market and the log are still
    // those of the day being left.
    if (activity_sealing_on(in->config, &off) && seal_leaving_day(in, c, &day) != 0)
        return LEAGUE_IMPORT_NOT_SAVED;
    char copy_name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name(in->config->league, in->config->tag, day.season, day.day, copy_name);
    data_fault_clear();
    // The copy goes in before the change, so an applied day has its file in league/days/; if the
    // change fails the copy is taken out again below.
    if (league_file_put(LEAGUE_DAYS_DIR, copy_name, file_bytes, size) != 0) {
        report(in, "%s not applied: %s/%s: %s; nothing changed", c->name, LEAGUE_DAYS_DIR,
               copy_name, strerror(errno));
        return LEAGUE_IMPORT_NOT_SAVED;
    }
    // board is the market as it stands, from the bytes on disk. The result of joining it with the
    // day goes into the global market, which the commit then saves.
    market_decode(in->market_bytes, &board);
    char previous[DATE_SIZE];
    // The date the board's market had before this day, with a NUL forced at its end since it comes
    // from a file.
    memcpy(previous, board.last_update, DATE_SIZE);
    previous[DATE_SIZE - 1] = '\0';
    league_apply_market(&board, &day.market, &market);

    LeagueState state;
    league_state_of_day(&day, in->key_id, &state);
    static unsigned char after[LEAGUE_STATE_SIZE];
    league_state_encode(&state, after);
    // The new league state travels in the same journal change as the market, so the state cannot
    // name a day that the market does not have.
    JournalWrite extra;
    extra.file = JOURNAL_LEAGUE;
    extra.offset = 0;
    extra.length = LEAGUE_STATE_SIZE;
    extra.after = after;
    extra.before = in->state_bytes;
    extra.before_length = in->have_state ? LEAGUE_STATE_SIZE : JOURNAL_NO_FILE;
    // log_day gets only the returned units and the change, so the day is handed to it through
    // these; they must be set before the commit calls it.
    applying_season = day.season;
    applying_day = day.day;
    memcpy(applying_date, day.date, DATE_SIZE);
    int rc = daily_step_commit(day.date, previous, in->market_bytes, &extra, log_day);
    if (rc != DAILY_STEPPED) {
        char copy[2 * LEAGUE_PATH_SIZE];
        snprintf(copy, sizeof copy, "%s/%s", LEAGUE_DAYS_DIR, copy_name);
        unlink(copy);   // never applied: a session's save must not replay it
        report(in, "%s not applied: %s; nothing changed", c->name,
               rc == DAILY_PLAYERS_NOT_SAVED ? "market.tmp could not be written" : fault_reason());
        // The global market already held the new day, so it is set back to what is on disk before
        // the failure is returned.
        market_decode(in->market_bytes, &market);
        return LEAGUE_IMPORT_NOT_SAVED;
    }
    // Left in the journal, the change is finished by the next copy to take the lock; the
    // file stays until then and is a duplicate after.
    if (!journal_pending())
        unlink(path);
    report(in, "applied day %d of season %d (%s) from %s", day.day, day.season, day.date, c->name);
    c->sort = SORT_DONE;
    in->summary->applied++;
    // From here on this day is the "before" of the next one. Without these updates a second day in
    // the same import would be built on the old market and judged against the old state.
    market_encode(&market, in->market_bytes);
    in->state = state;
    memcpy(in->state_bytes, after, LEAGUE_STATE_SIZE);
    in->have_state = true;
    // The state has just moved on, so what is final by it can be sent now instead of at the next
    // import.
    if (activity_sealing_on(in->config, &off))
        (void)activity_send_final(in->config, &in->state, in->options->report);
    return LEAGUE_IMPORT_OK;
}

// What is left waiting, and the day it waits for.
void note_waiting(Import *in) {
    LeagueImportSummary *s = in->summary;
    int32_t first_season = INT32_MAX;
    for (int i = 0; i < in->count; i++) {
        const Candidate *c = &in->candidates[i];
        if (c->sort != SORT_SOUND)
            continue;
        s->waiting++;
        if (c->season < first_season)
            first_season = c->season;
    }
    if (s->waiting == 0)
        return;
    // With day 30 of season 2 applied and day 33 of season 2 waiting, day 31 is missing. If only
    // later seasons wait, it is day 1 of the earliest of them.
    if (in->have_state && first_season == in->state.season) {
        s->missing_season = in->state.season;
        s->missing_day = in->state.day + 1;
    } else {
        s->missing_season = first_season;
        s->missing_day = 1;
    }
    report(in, "waiting for day %d of season %d", s->missing_day, s->missing_season);
}

// The import with the lock held.
int import_locked(Import *in) {
    set_default_market();
    int read = market_store_read(in->market_bytes, &market);
    // A market file that is there but too short ends the import, so it is not replaced by a fresh
    // market.
    if (read == MARKET_STORE_SHORT)
        return LEAGUE_IMPORT_UNREADABLE;
    if (read == MARKET_STORE_MISSING) {
        // A board without a market gets one only when the caller gave a way to make it.
        if (in->options->first_market == nullptr)
            return LEAGUE_IMPORT_NO_MARKET;
        int made = daily_step_locked(in->options->today, in->options->first_market, nullptr);
        if (made != DAILY_FRESH)
            return made == DAILY_UNREADABLE ? LEAGUE_IMPORT_UNREADABLE : LEAGUE_IMPORT_NOT_SAVED;
        in->summary->fresh = 1;
        // Makes market_bytes match the market just created, as the first day is applied on top of
        // them.
        market_encode(&market, in->market_bytes);
    }
    int state = league_state_read(&in->state, in->state_bytes);
    // An unreadable state is not taken for a missing one: with no state the lowest day present
    // would be accepted as the board's first.
    if (state == LEAGUE_STATE_BAD)
        return LEAGUE_IMPORT_UNREADABLE;
    // A state of another league (the board joined a new one) says nothing about this one's
    // days: the new league's first day present is taken as the next.
    in->have_state = state == LEAGUE_STATE_OK &&
                     strncmp(in->state.league, in->config->league, LEAGUE_NAME_SIZE) == 0;
    for (const char *dir : {LEAGUE_DAYS_DIR, LEAGUE_HELD_DIR, LEAGUE_BAD_DIR, LEAGUE_REFUSED_DIR})
        (void)league_make_folder(dir);
    // What was sealed and is final goes out first, whatever else this import finds.
    const char *off = nullptr;
    if (in->have_state && activity_sealing_on(in->config, &off))
        (void)activity_send_final(in->config, &in->state, in->options->report);

    // Started before the files are listed and decoded, so that work counts against the budget too.
    int64_t started = wait_clock_ms();
    in->count = list_candidates(in->config, in->candidates, MAX_CANDIDATES);
    // The count may exceed what was stored, and the loops must stay within the array.
    if (in->count > MAX_CANDIDATES)
        in->count = MAX_CANDIDATES;
    // All are looked at before the first is chosen, since without a state the choice depends on
    // the seasons and days of the whole set.
    for (int i = 0; i < in->count; i++)
        look_at(in, &in->candidates[i]);
    int rc = LEAGUE_IMPORT_OK;
    while (Candidate *c = next_day(in)) {
        // Tested only once a day has been applied, so even a budget of 0 moves the board on by one
        // day when one is ready. A negative budget means no limit.
        if (in->options->budget_ms >= 0 && in->summary->applied > 0 &&
            wait_clock_ms() - started >= in->options->budget_ms) {
            rc = LEAGUE_IMPORT_STOPPED;
            break;
        }
        rc = apply_day(in, c);
        if (rc != LEAGUE_IMPORT_OK)
            break;
    }
    // After a failed save the next day is still there and only the save went wrong, so no missing
    // day is named.
    if (rc != LEAGUE_IMPORT_NOT_SAVED)
        note_waiting(in);
    // Trimmed at the end, after this import has added its own files to both folders.
    league_folder_trim(LEAGUE_BAD_DIR, LEAGUE_FOLDER_KEEP);
    league_folder_trim(LEAGUE_REFUSED_DIR, LEAGUE_FOLDER_KEEP);
    return rc;
}

}   // namespace

int league_first_market(const char *today, DailyMarketUpdate update, int wait_ms) {
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_EXCLUSIVE, wait_ms);
    // Neither result gives the lock, so nothing is read. A result other than these and
    // DATA_LOCK_OK leaves the market alone too, but goes on to the release and returns
    // DAILY_UNREADABLE.
    if (taken == DATA_LOCK_TIMEOUT || taken == DATA_LOCK_FAILED)
        return DAILY_BUSY;
    int rc = DAILY_UNREADABLE;
    if (taken == DATA_LOCK_OK) {
        static unsigned char bytes[MARKET_FILE_SIZE];
        static Market stored;
        // Read with the lock held: if another copy of the game made the market during the wait,
        // this finds it and returns DAILY_CURRENT instead of making a second one.
        int read = market_store_read(bytes, &stored);
        rc = read == MARKET_STORE_MISSING ? daily_step_locked(today, update, nullptr)
             : read == MARKET_STORE_OK    ? DAILY_CURRENT
                                          : DAILY_UNREADABLE;
    }
    data_lock_release(&lock);
    return rc;
}

int league_import_candidates(const LeagueConfig *config) {
    // Counts by name alone, without the lock and without opening a file, so the number includes
    // days that may turn out bad or already applied.
    return list_candidates(config, nullptr, 0);
}

int league_import(const LeagueConfig *config, const LeagueImportOptions *options,
                  LeagueImportSummary *summary) {
    memset(summary, 0, sizeof *summary);
    Import *in = &work;
    in->config = config;
    in->options = options;
    in->summary = summary;
    in->count = 0;
    // Counted before the key is read, so the caller learns that files are there even when the key
    // is missing.
    summary->candidates = league_import_candidates(config);
    if (league_read_public_key(config->coordinator, &in->key) != LEAGUE_KEY_OK)
        return LEAGUE_IMPORT_NO_KEY;
    league_key_id(&in->key, in->key_id);
    // Shown before the wait for the lock, which may take up to lock_wait_ms, and only when there
    // is something to import.
    if (summary->candidates > 0 && options->notice != nullptr)
        options->notice();
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_EXCLUSIVE, options->lock_wait_ms);
    if (taken == DATA_LOCK_TIMEOUT || taken == DATA_LOCK_FAILED)
        return LEAGUE_IMPORT_BUSY;
    int rc = LEAGUE_IMPORT_UNREADABLE;
    if (taken == DATA_LOCK_OK)
        rc = import_locked(in);
    // Runs whatever the import of the days returned, as long as the lock is held, and before it is
    // released.
    if (taken == DATA_LOCK_OK)
        league_ranking_take(config, &in->key, options->report);
    data_lock_release(&lock);
    return rc;
}
