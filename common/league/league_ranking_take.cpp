/*
 * Sorts the ranking files that have arrived and keeps the newest one meant for this board.
 * Candidates come from the inbox and the held folder; look_at decodes each and moves the ones it
 * cannot use to the folder that fits. league_ranking_take compares the sound ones by season and
 * day with the kept copy, and keep writes the winner's bulletins and then the copy itself. The
 * winning file is deleted after that succeeds, so a failed write is tried again at the next
 * import.
 */
#include "common/league/league_ranking_take.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/league/league_bulletin.h"
#include "common/league/league_files.h"
#include "common/league/league_import.h"

// A relative path, like the "." the bulletins go to, so the program must run in the board's own
// folder. The signed bytes are kept as received, and league_ranking_kept can check the signature
// on each read.
const char LEAGUE_RANKING_DIR[] = "league";
const char LEAGUE_RANKING_NAME[] = "ranking.vlr";

namespace {

// Shared by both folders, with the inbox listed first, so a full inbox leaves held files for a
// later import.
constexpr int MAX_CANDIDATES = 512;   // per import; any further ones wait for the next

struct Take {
    const LeagueConfig *config;
    const LeaguePublicKey *coordinator;
    void (*report)(const char *line);
};

// Declared apart to carry the attribute, which has the compiler check the arguments from the third
// on against the format.
void say(const Take *t, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Does nothing without a report function. A line longer than 511 characters is cut.
void say(const Take *t, const char *format, ...) {
    if (t->report == nullptr)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    t->report(line);
}

// The file at path, of at most LEAGUE_RANKING_LIMIT bytes: league_file_read's results.
int read_whole(const char *path, std::vector<unsigned char> *bytes) {
    int64_t size = 0;
    return league_file_read(path, LEAGUE_RANKING_LIMIT, bytes, &size);
}

struct Candidate {
    std::string folder;   // the inbox or league/held/
    std::string name;
    int32_t name_season;   // what the name says
    int32_t name_day;
    std::string path() const { return folder + "/" + name; }
};

// A folder that cannot be opened counts as empty. The held folder is listed each time so that a
// program which has learned a later format picks up what was put aside.
std::vector<Candidate> list_candidates(const LeagueConfig *config) {
    std::vector<Candidate> found;
    for (const char *folder : {(const char *)config->inbox, LEAGUE_HELD_DIR}) {
        DIR *dir = opendir(folder);
        if (dir == nullptr)
            continue;
        while (struct dirent *e = readdir(dir)) {
            int32_t season = 0, day = 0;
            if (found.size() < (size_t)MAX_CANDIDATES &&
                league_ranking_name_parse(e->d_name, &season, &day) == 0)
                found.push_back({folder, e->d_name, season, day});
        }
        closedir(dir);
    }
    return found;
}

void move_to(const Take *t, const Candidate &c, const char *dir, const char *how, const char *why) {
    say(t, "%s %s: %s", how, c.name.c_str(), why);
    (void)league_file_move(c.path().c_str(), dir, c.name.c_str());
}

// The season decides first: day 1 of season 3 is newer than day 17 of season 2. The same season
// and day is not newer.
bool newer(const LeagueRanking &a, int32_t season, int32_t day) {
    return a.season > season || (a.season == season && a.day > day);
}

// Decodes one candidate and sorts it out; true with *got filled when it is sound.
bool look_at(const Take *t, const Candidate &c, std::vector<unsigned char> *bytes,
             LeagueRanking *got) {
    // errno is looked at straight after the read, before another call can change it.
    int read = read_whole(c.path().c_str(), bytes);
    if (read == -1) {
        if (errno != ENOENT)   // else gone meanwhile
            move_to(t, c, LEAGUE_BAD_DIR, "bad", "not a regular file");
        return false;
    }
    if (read == -2) {
        move_to(t, c, LEAGUE_BAD_DIR, "bad", "larger than 64 MiB");
        return false;
    }
    int rc = league_ranking_decode(bytes->data(), bytes->size(), t->coordinator, t->config->league,
                                   t->config->tag, got);
    if (rc == LEAGUE_RANKING_HELD) {
        // A file already in the held folder stays there without a word; otherwise it would be
        // reported again at every import.
        if (c.folder != LEAGUE_HELD_DIR) {
            // Bytes 8 and 9 are the little-endian version. They can be read because the decoder
            // answers HELD only when there are at least 10 bytes.
            say(t, "held %s: format version %u", c.name.c_str(),
                (unsigned)((*bytes)[8] | ((*bytes)[9] << 8)));
            (void)league_file_move(c.path().c_str(), LEAGUE_HELD_DIR, c.name.c_str());
        }
        return false;
    }
    // This says nothing about the file itself, so it stays where it is for the next import.
    if (rc == LEAGUE_RANKING_FAILED) {
        say(t, "%s not checked: the crypto library did not start", c.name.c_str());
        return false;
    }
    if (rc == LEAGUE_RANKING_FORGED || rc == LEAGUE_RANKING_BAD) {
        move_to(t, c, LEAGUE_BAD_DIR, "bad",
                rc == LEAGUE_RANKING_FORGED ? "not signed by the coordinator's key" : "damaged");
        return false;
    }
    if (rc == LEAGUE_RANKING_OTHER_LEAGUE) {
        move_to(t, c, LEAGUE_REFUSED_DIR, "refused", "another league's or board's ranking");
        return false;
    }
    // The file's name is not under the signature, so a renamed file can decode well. The signed
    // season and day must agree with the name.
    if (got->season != c.name_season || got->day != c.name_day) {
        char why[128];
        snprintf(why, sizeof why, "its name says day %d of season %d, it holds day %d of season %d",
                 c.name_day, c.name_season, got->day, got->season);
        move_to(t, c, LEAGUE_BAD_DIR, "bad", why);
        return false;
    }
    return true;
}

// The bulletins, then the kept copy: each written whole, or left as it was. 0, or -1 with
// why filled.
int keep(const LeagueRanking &ranking, const std::vector<unsigned char> &bytes, char *why,
         size_t size) {
    std::string text;
    for (bool ansi : {false, true}) {
        const char *name = ansi ? LEAGUE_BULLETIN_ANSI : LEAGUE_BULLETIN_TEXT;
        league_bulletin_make(&ranking, ansi, &text);
        if (league_file_put(".", name, (const unsigned char *)text.data(), (int64_t)text.size()) !=
            0) {
            snprintf(why, size, "%s: %s", name, strerror(errno));
            return -1;
        }
    }
    // Written last because league_ranking_take compares new files with this copy. Were it written
    // first and a bulletin then failed, the next import would find the candidate no newer, delete
    // it and leave the old bulletins standing.
    if (league_file_put(LEAGUE_RANKING_DIR, LEAGUE_RANKING_NAME, bytes.data(),
                        (int64_t)bytes.size()) != 0) {
        snprintf(why, size, "%s/%s: %s", LEAGUE_RANKING_DIR, LEAGUE_RANKING_NAME, strerror(errno));
        return -1;
    }
    return 0;
}

}   // namespace

// Gives 0 with *ranking filled, -1 when there is no kept file, and -2 when the file there does not
// decode for this league and board.
int league_ranking_kept(const LeagueConfig *config, const LeaguePublicKey *coordinator,
                        LeagueRanking *ranking) {
    std::string path = std::string(LEAGUE_RANKING_DIR) + "/" + LEAGUE_RANKING_NAME;
    std::vector<unsigned char> bytes;
    if (read_whole(path.c_str(), &bytes) != 0)
        return errno == ENOENT ? -1 : -2;
    return league_ranking_decode(bytes.data(), bytes.size(), coordinator, config->league,
                                 config->tag, ranking) == LEAGUE_RANKING_OK
               ? 0
               : -2;
}

void league_ranking_take(const LeagueConfig *config, const LeaguePublicKey *coordinator,
                         void (*report)(const char *line)) {
    Take take = {config, coordinator, report};
    const Take *t = &take;
    std::vector<Candidate> candidates = list_candidates(config);
    if (candidates.empty())
        return;
    for (const char *dir : {LEAGUE_HELD_DIR, LEAGUE_BAD_DIR, LEAGUE_REFUSED_DIR})
        (void)league_make_folder(dir);
    // Static, so two threads must not run this function at once.
    static LeagueRanking kept, got, best;
    // Stay 0 when the kept copy is absent or unreadable. Decoded seasons start at 1, so the first
    // sound candidate then counts as newer and replaces a damaged copy.
    int32_t newest_season = 0, newest_day = 0;
    if (league_ranking_kept(config, coordinator, &kept) == 0) {
        newest_season = kept.season;
        newest_day = kept.day;
    }
    const Candidate *chosen = nullptr;
    std::vector<unsigned char> bytes, best_bytes;
    for (const Candidate &c : candidates) {
        if (!look_at(t, c, &bytes, &got))
            continue;
        // With day 17 kept and days 18, 17 and 20 of that season found in that order, 18 is
        // chosen, 17 is deleted here, and 20 then takes the place of 18, whose file is deleted.
        if (!newer(got, newest_season, newest_day)) {
            (void)unlink(c.path().c_str());
            continue;
        }
        if (chosen != nullptr)
            (void)unlink(chosen->path().c_str());   // older than this one
        // Points into candidates, which must not grow or shrink while chosen is in use.
        chosen = &c;
        best = got;
        best_bytes.swap(bytes);
        newest_season = got.season;
        newest_day = got.day;
    }
    if (chosen != nullptr) {
        char why[2 * LEAGUE_PATH_SIZE];
        if (keep(best, best_bytes, why, sizeof why) != 0) {
            say(t, "%s not taken: %s; tried again at the next import", chosen->name.c_str(), why);
        } else {
            (void)unlink(chosen->path().c_str());
            say(t, "ranking of day %d of season %d taken from %s", best.day, best.season,
                chosen->name.c_str());
        }
    }
    // Trimmed after the moves above, so this import's files count as well. The held folder is left
    // alone, since its files may yet be read.
    league_folder_trim(LEAGUE_BAD_DIR, LEAGUE_FOLDER_KEEP);
    league_folder_trim(LEAGUE_REFUSED_DIR, LEAGUE_FOLDER_KEEP);
}

// Returns a static line that the next call overwrites, so copy it to keep it.
const char *league_ranking_status(const LeagueConfig *config) {
    static char line[160];
    const size_t size = sizeof line;
    static LeagueRanking kept;
    LeaguePublicKey key;
    std::string path = std::string(LEAGUE_RANKING_DIR) + "/" + LEAGUE_RANKING_NAME;
    // Absence is tested first, so a board without a ranking reads "none yet" even if the
    // coordinator's key cannot be read.
    int rc = access(path.c_str(), F_OK) != 0 && errno == ENOENT ? -1
             : league_read_public_key(config->coordinator, &key) == LEAGUE_KEY_OK
                 ? league_ranking_kept(config, &key, &kept)
                 : -2;
    if (rc == 0)
        snprintf(line, size, "ranking kept: day %d of season %d (%s), %d players ranked", kept.day,
                 kept.season, kept.date, kept.verified_count);
    else if (rc == -1)
        snprintf(line, size, "ranking kept: none yet");
    else
        snprintf(line, size, "ranking kept: %s/%s cannot be read", LEAGUE_RANKING_DIR,
                 LEAGUE_RANKING_NAME);
    return line;
}
