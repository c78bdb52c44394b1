/*
 * Turns league.cfg into a LeagueConfig and a LeagueConfig back into text. league_config_read
 * fetches the file's bytes and hands them to league_config_parse, which splits them into lines and
 * lets parse_line store each value through a table of settings. Faults within a line stop the
 * parse at once; the checks of names, of the standing word and of missing settings run after the
 * last line. The caller's config is written only when all of them pass, so a failed call leaves it
 * as it was.
 */
#include "common/league/league_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"

const char LEAGUE_CONFIG_PATH[] = "league.cfg";

namespace {

// The largest file accepted, in bytes.
constexpr int CONFIG_LIMIT = 16384;

// One keyword and the buffer its value goes to. `size` counts the closing NUL, so the longest
// value is size - 1 characters; `needed` is looked at only after the last line.
struct Setting {
    const char *key;
    char *value;
    int size;
    bool needed;
};

// One line (without its LF) into the setting it names. 0, or -1 with error set.
int parse_line(const char *line, int length, int number, Setting *settings, int count, bool *seen,
               char *error) {
    // One CR goes first, then the blanks before it, so "North Star  " with a CR ends at the "r".
    // Blanks inside the value are kept.
    if (length > 0 && line[length - 1] == '\r')
        length--;
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t'))
        length--;
    int at = 0;
    while (at < length && (line[at] == ' ' || line[at] == '\t'))
        at++;
    // Blank lines and comments leave before the control character check, so a comment may hold
    // such bytes.
    if (at == length || line[at] == '#')
        return 0;
    // The cast keeps bytes from 0x80 up from counting as negative where char is signed. They pass
    // here, so a path may hold them; the league's name has its own check later.
    for (int i = 0; i < length; i++)
        if ((unsigned char)line[i] < 0x20 && line[i] != '\t') {
            snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: a control character",
                     number);
            return -1;
        }
    int key_start = at;
    while (at < length && line[at] != ' ' && line[at] != '\t')
        at++;
    int key_length = at - key_start;
    while (at < length && (line[at] == ' ' || line[at] == '\t'))
        at++;
    for (int s = 0; s < count; s++) {
        // The lengths are compared first because strncmp alone would accept a keyword that is only
        // the start of a setting's name, such as "in" for "inbox".
        if ((int)strlen(settings[s].key) != key_length ||
            strncmp(settings[s].key, line + key_start, (size_t)key_length) != 0)
            continue;
        if (seen[s]) {
            snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: '%s' given twice",
                     number, settings[s].key);
            return -1;
        }
        int value_length = length - at;
        if (value_length == 0) {
            snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: '%s' needs a value",
                     number, settings[s].key);
            return -1;
        }
        if (value_length >= settings[s].size) {
            snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: '%s' is too long",
                     number, settings[s].key);
            return -1;
        }
        memcpy(settings[s].value, line + at, (size_t)value_length);
        settings[s].value[value_length] = '\0';
        seen[s] = true;
        return 0;
    }
    // At most 40 characters of the keyword are quoted, so a long one leaves the message whole.
    snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: unknown setting '%.*s'", number,
             key_length > 40 ? 40 : key_length, line + key_start);
    return -1;
}

}   // namespace

int league_config_parse(const char *text, int length, LeagueConfig *config, char *error) {
    LeagueConfig got;
    // Settings that are not given stay empty strings, and the bytes behind each value stay zero,
    // so equal configs can be compared as raw bytes.
    memset(&got, 0, sizeof got);
    char tag[64] = "";   // read wide, so a long tag is told as a wrong tag
    char standing[8] = "";
    // The checks below reach "league" and "board" by the indexes 0 and 1 and "standing" as the
    // last entry, so a new setting belongs between them.
    Setting settings[] = {
        {"league", got.league, (int)sizeof got.league, true},
        {"board", tag, (int)sizeof tag, true},
        {"coordinator", got.coordinator, LEAGUE_PATH_SIZE, true},
        {"inbox", got.inbox, LEAGUE_PATH_SIZE, true},
        {"outbox", got.outbox, LEAGUE_PATH_SIZE, false},
        {"key", got.key, LEAGUE_PATH_SIZE, false},
        {"standing", standing, (int)sizeof standing, false},
    };
    constexpr int COUNT = (int)(sizeof settings / sizeof settings[0]);
    bool seen[COUNT] = {};
    // The line each setting was given on, kept for messages written after the loop.
    int lines[COUNT] = {};
    int number = 0;
    for (int at = 0; at < length;) {
        const char *end = (const char *)memchr(text + at, '\n', (size_t)(length - at));
        int line_length = end ? (int)(end - (text + at)) : length - at;
        number++;
        // This covers comment lines too, which parse_line passes over without looking at their
        // bytes.
        if (memchr(text + at, '\0', (size_t)line_length) != nullptr) {
            snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: a NUL byte", number);
            return LEAGUE_CONFIG_BAD;
        }
        // parse_line does not say which setting it filled, so the flags are compared before and
        // after it to find the one that changed.
        bool before[COUNT];
        memcpy(before, seen, sizeof before);
        if (parse_line(text + at, line_length, number, settings, COUNT, seen, error) != 0)
            return LEAGUE_CONFIG_BAD;
        for (int s = 0; s < COUNT; s++)
            if (seen[s] && !before[s])
                lines[s] = number;
        // Steps over the LF. For a last line without one this goes one past `length`, which also
        // ends the loop.
        at += line_length + 1;
    }
    if (seen[0] && !league_name_sound(got.league)) {
        snprintf(error, LEAGUE_CONFIG_ERROR_SIZE,
                 "league.cfg line %d: a league name is 1 to 31 printable characters", lines[0]);
        return LEAGUE_CONFIG_BAD;
    }
    if (seen[1] && !league_tag_sound(tag)) {
        snprintf(error, LEAGUE_CONFIG_ERROR_SIZE,
                 "league.cfg line %d: a board tag is 1 to 8 letters or digits", lines[1]);
        return LEAGUE_CONFIG_BAD;
    }
    constexpr int STANDING = COUNT - 1;
    if (seen[STANDING] && strcmp(standing, "on") != 0 && strcmp(standing, "off") != 0) {
        snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg line %d: 'standing' is on or off",
                 lines[STANDING]);
        return LEAGUE_CONFIG_BAD;
    }
    // An absent setting leaves the buffer empty, which compares unequal to "on" and so gives 0.
    got.standing = strcmp(standing, "on") == 0;
    for (int s = 0; s < COUNT; s++)
        if (settings[s].needed && !seen[s]) {
            snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg: no '%s' line", settings[s].key);
            return LEAGUE_CONFIG_BAD;
        }
    // The shorter copy keeps the closing NUL: by now the tag is known to be present and to have
    // passed its check of 1 to 8 characters.
    memcpy(got.tag, tag, sizeof got.tag);
    *config = got;
    return LEAGUE_CONFIG_OK;
}

int league_config_read(LeagueConfig *config, char *error) {
    int fd;
    do {
        // O_NOFOLLOW makes the open fail when league.cfg itself is a symbolic link. O_NONBLOCK
        // keeps the open from waiting for a writer if the name is a FIFO, which the S_ISREG test
        // then turns away.
        fd = open(LEAGUE_CONFIG_PATH, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Having no file is an ordinary answer, so `error` is left unwritten.
        if (errno == ENOENT)
            return LEAGUE_CONFIG_NONE;
        snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg: %s", strerror(errno));
        return LEAGUE_CONFIG_BAD;
    }
    // One byte more than the limit is asked for, so a length of 16385 shows a file that is too
    // large without reading the rest. The buffer is static, so calls share it and must not
    // overlap.
    static char text[CONFIG_LIMIT + 1];
    struct stat status;
    int length = -1;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        length = fd_read_full(fd, (unsigned char *)text, CONFIG_LIMIT + 1);
    close(fd);
    if (length < 0) {
        snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg: not a readable file");
        return LEAGUE_CONFIG_BAD;
    }
    if (length > CONFIG_LIMIT) {
        snprintf(error, LEAGUE_CONFIG_ERROR_SIZE, "league.cfg: larger than 16 KiB");
        return LEAGUE_CONFIG_BAD;
    }
    return league_config_parse(text, length, config, error);
}

// The optional lines are left out when empty or off, because the parser refuses a keyword with no
// value. Four paths of at most 1023 characters and the fixed words stay below
// LEAGUE_CONFIG_TEXT_SIZE, so `n` remains a valid offset for each append.
int league_config_text(const LeagueConfig *config, char *text) {
    int n = snprintf(text, LEAGUE_CONFIG_TEXT_SIZE,
                     "# The league this game directory plays in (marketctl league join).\n"
                     "league %s\nboard %s\ncoordinator %s\ninbox %s\n",
                     config->league, config->tag, config->coordinator, config->inbox);
    if (config->outbox[0] != '\0')
        n += snprintf(text + n, (size_t)(LEAGUE_CONFIG_TEXT_SIZE - n), "outbox %s\n",
                      config->outbox);
    if (config->key[0] != '\0')
        n += snprintf(text + n, (size_t)(LEAGUE_CONFIG_TEXT_SIZE - n), "key %s\n", config->key);
    if (config->standing)
        n += snprintf(text + n, (size_t)(LEAGUE_CONFIG_TEXT_SIZE - n), "standing on\n");
    return n;
}
