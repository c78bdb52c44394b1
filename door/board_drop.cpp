/*
 * Learns the caller's screen size and character set from two optional files, DOORDROP.INI and
 * BBSDEV.DRP, lying in the same directory as the drop file. For each kind, board_drops_beside
 * finds the file, skips it when stale, reads it into memory and has it parsed, then merges what it
 * gave. Both parsers split the text with next_line and share the same line and value checks. A
 * size of 0 and a charset of -1 mean "not given" throughout, and a damaged file gives nothing at
 * all, only a reason in why.
 */
#include "door/board_drop.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/charset.h"
#include "door/drop_file.h"
#include "doorlog/door_log.h"

constexpr int BBSDEV_LINES_MAX = 64;   // format 1 has 19; later minor versions may add some
constexpr int BBSDEV_LINES_MIN = 19;
// Line numbers count from 1 as in the messages, so parse_bbsdev subtracts 1 to index its array.
constexpr int BBSDEV_COLUMNS_LINE = 6;
constexpr int BBSDEV_ROWS_LINE = 7;
constexpr int BBSDEV_CHARSET_LINE = 12;

namespace {

// Points into the text being parsed and is not NUL-terminated: use it only within length and only
// while that text lives.
struct TextLine {
    const char *start;
    size_t length;   // without CR LF
};

// The next line of text from *at on; 0 at the end of the text.
int next_line(const char *text, size_t length, size_t *at, TextLine *line) {
    // A newline at the very end starts no further line: "a\nb\n" gives two lines, while "a\n\n"
    // gives "a" and an empty one.
    if (*at >= length)
        return 0;
    size_t begin = *at, i = *at;
    while (i < length && text[i] != '\n')
        i++;
    size_t end = i;
    // Only one CR is dropped; a second one stays in the line and line_sound then refuses it as a
    // control byte.
    if (end > begin && text[end - 1] == '\r')
        end--;
    line->start = text + begin;
    line->length = end - begin;
    *at = i < length ? i + 1 : i;
    return 1;
}

// BOARD_DROP_OK when the line fits and holds no control byte but tab.
int line_sound(const TextLine &line, long number, char *why, size_t size) {
    if (line.length > BOARD_DROP_LINE_MAX) {
        snprintf(why, size, "line %ld is longer than 255 bytes", number);
        return BOARD_DROP_DAMAGED;
    }
    for (size_t i = 0; i < line.length; i++) {
        // Unsigned, so that bytes from 128 up, as in UTF-8 or CP437 text, do not turn negative and
        // count as control bytes.
        unsigned char c = (unsigned char)line.start[i];
        if ((c < 32 && c != '\t') || c == 127) {
            snprintf(why, size, "line %ld holds a control byte", number);
            return BOARD_DROP_DAMAGED;
        }
    }
    return BOARD_DROP_OK;
}

// A size figure: decimal digits only, 1..BOARD_DROP_SIZE_MAX. An empty value gives none (0).
int size_value(const char *value, size_t length, const char *what, int *out, char *why,
               size_t size) {
    *out = 0;
    if (length == 0)
        return BOARD_DROP_OK;
    long n = 0;
    for (size_t i = 0; i < length; i++) {
        if (value[i] < '0' || value[i] > '9') {
            snprintf(why, size, "%s is not a number", what);
            return BOARD_DROP_DAMAGED;
        }
        // Stops adding digits once n is past the maximum, so a long run of digits cannot overflow:
        // "99999" stays at 9999 and is refused below. The loop still goes on, so that a later
        // non-digit is reported as such. Leading zeros are harmless: "0080" gives 80.
        if (n <= BOARD_DROP_SIZE_MAX)
            n = n * 10 + (value[i] - '0');
    }
    if (n < 1 || n > BOARD_DROP_SIZE_MAX) {
        snprintf(why, size, "%s out of range (1-1000)", what);
        return BOARD_DROP_DAMAGED;
    }
    *out = (int)n;
    return BOARD_DROP_OK;
}

// A character set by one of its names, case ignored. An empty value gives none (-1).
int charset_value(const char *value, size_t length, const char *what, int *out, char *why,
                  size_t size) {
    static const struct {
        const char *name;
        int charset;
    } NAMES[] = {
        {"IBM437", DOOR_CHARSET_CP437}, {"CP437", DOOR_CHARSET_CP437},
        {"437", DOOR_CHARSET_CP437},    {"csPC8CodePage437", DOOR_CHARSET_CP437},
        {"UTF-8", DOOR_CHARSET_UTF8},
    };
    *out = -1;
    if (length == 0)
        return BOARD_DROP_OK;
    for (const auto &n : NAMES) {
        // The lengths are compared first because value has no NUL; this also keeps a longer value
        // that merely begins with a known name from matching.
        if (strlen(n.name) == length && strncasecmp(n.name, value, length) == 0) {
            *out = n.charset;
            return BOARD_DROP_OK;
        }
    }
    snprintf(why, size, "%s is not a character set the door can use", what);
    return BOARD_DROP_DAMAGED;
}

int parse_bbsdev(const char *text, size_t length, BoardDropInfo *info, char *why, size_t size) {
    TextLine lines[BBSDEV_LINES_MAX];
    int count = 0;
    size_t at = 0;
    TextLine line;
    while (next_line(text, length, &at, &line)) {
        if (count == BBSDEV_LINES_MAX) {
            snprintf(why, size, "more than %d lines", BBSDEV_LINES_MAX);
            return BOARD_DROP_DAMAGED;
        }
        if (line_sound(line, count + 1, why, size) != BOARD_DROP_OK)
            return BOARD_DROP_DAMAGED;
        lines[count++] = line;
    }
    if (count < BBSDEV_LINES_MIN) {
        snprintf(why, size, "fewer than %d lines", BBSDEV_LINES_MIN);
        return BOARD_DROP_DAMAGED;
    }
    // The length test keeps strncmp inside the line. Any minor version passes, such as "1.0" or
    // "1.7".
    if (lines[0].length < 2 || strncmp(lines[0].start, "1.", 2) != 0) {
        snprintf(why, size, "%s", "line 1 names no format 1");
        return BOARD_DROP_DAMAGED;
    }
    const TextLine &c = lines[BBSDEV_COLUMNS_LINE - 1], &r = lines[BBSDEV_ROWS_LINE - 1];
    const TextLine &s = lines[BBSDEV_CHARSET_LINE - 1];
    // Stops at the first bad value, so why describes that one. Columns may already be stored by
    // then; board_drop_parse clears them again.
    if (size_value(c.start, c.length, "line 6 (columns)", &info->columns, why, size) ||
        size_value(r.start, r.length, "line 7 (rows)", &info->rows, why, size) ||
        charset_value(s.start, s.length, "line 12 (character set)", &info->charset, why, size))
        return BOARD_DROP_DAMAGED;
    return BOARD_DROP_OK;
}

// Works by key: unknown keys, section headings and comments are skipped, and a file with none of
// the three keys is still valid and gives nothing. Section names play no part, so a key counts
// wherever it stands.
int parse_doordrop(const char *text, size_t length, BoardDropInfo *info, char *why, size_t size) {
    // Ctrl-Z is the old DOS end-of-file mark. The text is cut there before any line is checked, or
    // line_sound would refuse the mark as a control byte.
    const char *end_of_file = (const char *)memchr(text, 0x1a, length);
    if (end_of_file)
        length = (size_t)(end_of_file - text);
    int seen_columns = 0, seen_rows = 0, seen_charset = 0;
    size_t at = 0;
    long number = 0;
    TextLine line;
    while (next_line(text, length, &at, &line)) {
        number++;
        if (line_sound(line, number, why, size) != BOARD_DROP_OK)
            return BOARD_DROP_DAMAGED;
        const char *equals = (const char *)memchr(line.start, '=', line.length);
        // The test for a missing equals sign must come first: it also catches an empty line, whose
        // start[0] is not part of the line.
        if (!equals || line.start[0] == ';' || line.start[0] == '#' || line.start[0] == '[')
            continue;
        size_t key_length = (size_t)(equals - line.start);
        const char *value = equals + 1;
        // For "TERM_COLS=132" the line has 13 bytes and the key 9, which leaves 3 for the value.
        // Spaces are not trimmed, so "TERM_COLS =80" matches no key.
        size_t value_length = line.length - key_length - 1;
        auto is = [&](const char *key) {
            return strlen(key) == key_length && memcmp(key, line.start, key_length) == 0;
        };
        int rc = BOARD_DROP_OK;
        // The first line with a key wins, even when its value is empty; the counter makes later
        // ones fall through unread.
        if (is("TERM_COLS") && !seen_columns++)
            rc = size_value(value, value_length, "TERM_COLS", &info->columns, why, size);
        else if (is("TERM_ROWS") && !seen_rows++)
            rc = size_value(value, value_length, "TERM_ROWS", &info->rows, why, size);
        else if (is("COMM_CHARSET") && !seen_charset++)
            rc = charset_value(value, value_length, "COMM_CHARSET", &info->charset, why, size);
        if (rc != BOARD_DROP_OK)
            return rc;
    }
    return BOARD_DROP_OK;
}

}   // namespace

const char *board_drop_name(int kind) {
    return kind == BOARD_DROP_BBSDEV ? "BBSDEV.DRP" : "DOORDROP.INI";
}

// Clears info before parsing and again after a failure, so no half-filled result gets out. why
// must have room for at least one byte.
int board_drop_parse(int kind, const char *text, size_t length, BoardDropInfo *info, char *why,
                     size_t why_size) {
    info->columns = info->rows = 0;
    info->charset = -1;
    why[0] = '\0';
    int rc = kind == BOARD_DROP_BBSDEV ? parse_bbsdev(text, length, info, why, why_size)
                                       : parse_doordrop(text, length, info, why, why_size);
    if (rc != BOARD_DROP_OK) {
        info->columns = info->rows = 0;
        info->charset = -1;
    }
    return rc;
}

// Compares names without regard to case, since the file may be spelled in any mix on a
// case-sensitive file system. Among several matches the first regular file in directory order is
// taken. Use found only after BOARD_DROP_OK; otherwise it may hold a rejected path.
int board_drop_find(const char *dir, int kind, char *found, size_t size) {
    DIR *d = opendir(dir[0] ? dir : ".");
    if (!d)
        return BOARD_DROP_ABSENT;
    int rc = BOARD_DROP_ABSENT;
    while (struct dirent *entry = readdir(d)) {
        if (strcasecmp(entry->d_name, board_drop_name(kind)) != 0)
            continue;
        // A path that was cut off could name some other file, so the entry is passed over.
        if ((size_t)snprintf(found, size, "%s/%s", dir[0] ? dir : ".", entry->d_name) >= size)
            continue;
        struct stat st;
        if (stat(found, &st) == 0 && S_ISREG(st.st_mode)) {
            rc = BOARD_DROP_OK;
            break;
        }
    }
    closedir(d);
    return rc;
}

int board_drop_read(const char *path, int kind, BoardDropInfo *info, char *why, size_t why_size) {
    info->columns = info->rows = 0;
    info->charset = -1;
    // Not blocking on open: a FIFO put in the file's place must not hold the door.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        snprintf(why, why_size, "%s", "cannot be opened");
        return errno == ENOENT ? BOARD_DROP_ABSENT : BOARD_DROP_DAMAGED;
    }
    struct stat st;
    // Examines the open descriptor, not the path, so the file checked is the very one read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        snprintf(why, why_size, "%s", "not a plain file");
        return BOARD_DROP_DAMAGED;
    }
    // One byte more than allowed, so that an oversized file shows by filling it, without being
    // read to its end.
    char text[BOARD_DROP_FILE_MAX + 1];
    size_t length = 0;
    int rc = BOARD_DROP_OK;
    while (length < sizeof text) {
        ssize_t n = read(fd, text + length, sizeof text - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            snprintf(why, why_size, "%s", "cannot be read");
            rc = BOARD_DROP_DAMAGED;
        }
        if (n <= 0)
            break;
        length += (size_t)n;
    }
    close(fd);
    if (rc == BOARD_DROP_OK && length > BOARD_DROP_FILE_MAX) {
        snprintf(why, why_size, "larger than %zu bytes", BOARD_DROP_FILE_MAX);
        rc = BOARD_DROP_DAMAGED;
    }
    if (rc != BOARD_DROP_OK)
        return rc;
    return board_drop_parse(kind, text, length, info, why, why_size);
}

// DOORDROP.INI is asked first and BBSDEV.DRP only fills what is still missing. Size and character
// set are settled separately, so they may come from different files; size_from and charset_from
// name the source, or stay empty.
void board_drops_beside(const char *drop_file, BoardDropInfo *info, const char **size_from,
                        const char **charset_from) {
    info->columns = info->rows = 0;
    info->charset = -1;
    *size_from = *charset_from = "";
    char dir[DOOR_PATH_SIZE + 256];
    snprintf(dir, sizeof dir, "%s", drop_file);
    // "node1/door.sys" gives "node1", "/door.sys" keeps its slash and gives "/", and a bare
    // "door.sys" gives ".".
    char *slash = strrchr(dir, '/');
    if (slash)
        *(slash == dir ? slash + 1 : slash) = '\0';
    else
        snprintf(dir, sizeof dir, ".");
    struct stat drop_st;
    // When the drop file cannot be examined, time 0 keeps the age test below from rejecting files
    // with ordinary dates.
    time_t drop_time = stat(drop_file, &drop_st) == 0 ? drop_st.st_mtime : 0;

    static const int KINDS[] = {BOARD_DROP_DOORDROP, BOARD_DROP_BBSDEV};
    for (int kind : KINDS) {
        char path[DOOR_PATH_SIZE + 512];
        if (board_drop_find(dir, kind, path, sizeof path) != BOARD_DROP_OK)
            continue;
        struct stat st;
        // A file exactly DROP_FRESH_SECONDS older still counts. When stat fails, board_drop_read
        // decides.
        if (stat(path, &st) == 0 && st.st_mtime + DROP_FRESH_SECONDS < drop_time) {
            door_log("%s %s ignored: older than the drop file", board_drop_name(kind), path);
            continue;
        }
        BoardDropInfo found;
        char why[128];
        if (board_drop_read(path, kind, &found, why, sizeof why) != BOARD_DROP_OK) {
            door_log("%s %s ignored: %s", board_drop_name(kind), path, why);
            continue;
        }
        door_log("%s %s: size %dx%d, character set %s", board_drop_name(kind), path, found.columns,
                 found.rows,
                 found.charset < 0                    ? "not given"
                 : found.charset == DOOR_CHARSET_UTF8 ? "utf8"
                                                      : "cp437");
        // Columns and rows are taken only as a pair from one file: with 80 columns and no rows in
        // DOORDROP.INI, a BBSDEV.DRP saying 132 by 43 supplies both.
        if (info->columns == 0 && found.columns > 0 && found.rows > 0) {
            info->columns = found.columns;
            info->rows = found.rows;
            *size_from = board_drop_name(kind);
        }
        if (info->charset < 0 && found.charset >= 0) {
            info->charset = found.charset;
            *charset_from = board_drop_name(kind);
        }
    }
}
