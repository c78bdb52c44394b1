/*
 * Finds the file in which a board describes its caller and turns it into a DropFileInfo.
 * drop_file_find chooses a path by name, rank and age and returns the format; drop_file_read loads
 * that file, guesses the format from the content if the name did not tell it, and hands the bytes
 * to drop_file_parse. Parsing works on an index of lines that points into the loaded text, so the
 * text must outlive it; the results are copied into the info, which lets drop_file_read free its
 * buffer. No state is kept between calls.
 */
#include "door/drop_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

constexpr int DROP_LINES_MAX = 64;        // DOOR.SYS has 52; the rest is never looked at
constexpr size_t DROP_FILE_MAX = 65536;   // bytes read of a drop file

// Points into the caller's text without copying, so the lines are not terminated and are valid
// only as long as that text. The arrays count from 0, while the functions below number lines from
// 1.
struct DropLines {
    const char *start[DROP_LINES_MAX];
    size_t      length[DROP_LINES_MAX];   // without the line end and trailing blanks
    int         count;
};

namespace {

// Splits text at LF; CR and trailing blanks or tabs are not part of a line.
void drop_split(const char *text, size_t length, DropLines *lines) {
    lines->count = 0;
    // Empty lines are kept because fields are found by line number. "ab \r\n\nc" gives three lines
    // of lengths 2, 0 and 1; an LF at the very end adds no further line.
    size_t i = 0;
    while (i < length && lines->count < DROP_LINES_MAX) {
        size_t begin = i;
        while (i < length && text[i] != '\n')
            i++;
        size_t end = i;
        while (end > begin && (text[end - 1] == '\r' || text[end - 1] == ' ' ||
                               text[end - 1] == '\t'))
            end--;
        lines->start[lines->count] = text + begin;
        lines->length[lines->count] = end - begin;
        lines->count++;
        if (i < length)
            i++;   // the LF
    }
}

// Line n (from 1) as a terminated copy in out; empty when the file is shorter.
const char *drop_line(const DropLines *lines, int n, char *out, size_t size) {
    out[0] = '\0';
    if (n < 1 || n > lines->count || size == 0)
        return out;
    // A line too long for out is cut without an error.
    size_t len = lines->length[n - 1];
    if (len >= size)
        len = size - 1;
    memcpy(out, lines->start[n - 1], len);
    out[len] = '\0';
    return out;
}

// The leading decimal number of a line (after blanks), clamped to low..high; fallback
// when the line holds no number.
long drop_number(const DropLines *lines, int n, long low, long high, long fallback) {
    char text[64];
    drop_line(lines, n, text, sizeof text);
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        p++;
    char *end = nullptr;
    errno = 0;
    long value = strtol(p, &end, 10);
    // The fallback is returned unclamped, so it may lie outside low..high and mark a missing
    // value: -1 for a range of 0 to 9. Text after the digits is ignored, so "57 min" gives 57.
    if (end == p)
        return fallback;
    // An overflowing number counts as very large or very small, not as missing: twenty nines for
    // the minutes end up as 32767.
    if (errno == ERANGE)
        value = (value < 0) ? LONG_MIN : LONG_MAX;
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

}   // namespace

// Drops control characters and outer blanks, keeping at most max characters and always room for
// the terminator. "  Al\tBo " becomes "AlBo": the tab is removed, not replaced by a blank. With
// size 0 nothing is written.
char *drop_file_clean_name(const char *text, size_t length, char *out, size_t size, int max) {
    size_t kept = 0;
    if (size == 0)
        return out;
    for (size_t i = 0; i < length && text[i] != '\0'; i++) {
        // Unsigned, so that bytes from 128 up, such as accented letters, are kept; as negative
        // chars they would fall under the test for control characters.
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c == 127)
            continue;
        if (c == ' ' && kept == 0)
            continue;
        if (kept + 1 >= size || (int)kept >= max)
            break;
        out[kept++] = (char)c;
    }
    // Trimmed after the copy, so a name cut just behind a blank does not end in one either.
    while (kept > 0 && out[kept - 1] == ' ')
        kept--;
    out[kept] = '\0';
    return out;
}

namespace {

void drop_clean_line(const DropLines *lines, int n, char *out, size_t size) {
    char text[256];
    drop_line(lines, n, text, sizeof text);
    drop_file_clean_name(text, strlen(text), out, size, DROP_NAME_MAX);
}

}   // namespace

// Returns DROP_OK only if a user name was found. With DROP_NO_NAME for a known format the other
// fields are still filled in; an unknown format leaves just the defaults.
int drop_file_parse(int format, const char *text, size_t length, DropFileInfo *info) {
    DropLines lines;
    drop_split(text, length, &lines);

    memset(info, 0, sizeof *info);
    info->format = format;
    // -1 means the file did not say, since 0 is a possible value. Only the DROP_DOOR32 case reads
    // these two.
    info->comm_type = -1;
    info->handle = -1;
    // Line numbers from 1; 0 means that the format has no such line and the field stays empty or
    // zero.
    int name_line = 0, level_line = 0, minutes_line = 0, node_line = 0, bbs_line = 0;
    int alias_line = 0;
    switch (format) {
    case DROP_DOOR32:
        name_line = 6; level_line = 8; minutes_line = 9; node_line = 11; bbs_line = 4;
        alias_line = 7;
        info->comm_type = (int)drop_number(&lines, 1, 0, 9, -1);
        info->handle = (int32_t)drop_number(&lines, 2, -1, INT32_MAX, -1);
        break;
    case DROP_DOORSYS:
        name_line = 10; level_line = 15; minutes_line = 19; node_line = 4; alias_line = 36;
        break;
    case DROP_DORINFO:
        name_line = 7; level_line = 11; minutes_line = 12; bbs_line = 1;
        break;
    default:
        return DROP_NO_NAME;
    }

    if (format == DROP_DORINFO) {
        // The name is spread over two lines here. Two parts of up to 127 characters, a blank and
        // the terminator need 256 bytes, so whole never cuts them; with an empty second part the
        // cleaning removes the blank.
        char first[128], last[128], whole[260];
        drop_line(&lines, 7, first, sizeof first);
        drop_line(&lines, 8, last, sizeof last);
        snprintf(whole, sizeof whole, "%s %s", first, last);
        drop_file_clean_name(whole, strlen(whole), info->user_name, sizeof info->user_name,
                             DROP_NAME_MAX);
    } else {
        drop_clean_line(&lines, name_line, info->user_name, sizeof info->user_name);
        if (format == DROP_DOOR32 && info->user_name[0] == '\0')
            drop_clean_line(&lines, 7, info->user_name, sizeof info->user_name);
    }
    if (bbs_line)
        drop_clean_line(&lines, bbs_line, info->bbs_name, sizeof info->bbs_name);
    if (alias_line)
        drop_clean_line(&lines, alias_line, info->alias, sizeof info->alias);
    // The limits here match the field types, so the casts cannot wrap. Minutes that are missing,
    // zero or negative become 1, never 0.
    info->access_level = (uint16_t)drop_number(&lines, level_line, 0, 65535, 0);
    info->time_left = (int16_t)drop_number(&lines, minutes_line, 1, 32767, 1);
    if (node_line)
        info->node = (int16_t)drop_number(&lines, node_line, 0, 32767, 0);
    return info->user_name[0] ? DROP_OK : DROP_NO_NAME;
}

int drop_file_format_of(const char *file_name) {
    if (strcasecmp(file_name, "door32.sys") == 0)
        return DROP_DOOR32;
    if (strcasecmp(file_name, "door.sys") == 0)
        return DROP_DOORSYS;
    // 12 is 7 for the prefix, 1 for the node character and 4 for the extension; testing it first
    // keeps file_name + 8 inside the string.
    if (strlen(file_name) == 12 && strncasecmp(file_name, "dorinfo", 7) == 0 &&
        strcasecmp(file_name + 8, ".def") == 0)
        return DROP_DORINFO;
    return DROP_NONE;
}

namespace {

// The node's DORINFO character: '1'-'9', 'A'-'Z' for 10-35; 0 for none.
char drop_node_letter(int node) {
    if (node >= 1 && node <= 9)
        return (char)('0' + node);
    if (node >= 10 && node <= 35)
        return (char)('A' + node - 10);
    return 0;
}

// Search rank of a directory entry: 1 DOOR32.SYS ... 4 DORINFO1.DEF; 0 not a drop file.
int drop_rank(const char *name, int node) {
    int format = drop_file_format_of(name);
    if (format == DROP_DOOR32)
        return 1;
    if (format == DROP_DOORSYS)
        return 2;
    if (format != DROP_DORINFO)
        return 0;
    char letter = name[7];
    char own = drop_node_letter(node);
    // Setting bit 0x20 turns 'A' into 'a' and leaves digits as they are, so node 12 accepts both
    // DORINFOC.DEF and dorinfoc.def.
    if (own && (letter == own || letter == (own | 0x20)))
        return 3;
    if (node == 10 && letter == '0')
        return 3;
    // Any node may fall back on DORINFO1.DEF, ranked below its own file. Files of other nodes get
    // 0: node 3 ignores DORINFO5.DEF.
    if (letter == '1')
        return 4;
    return 0;
}

}   // namespace

// Null or empty path means the current folder. A path naming a plain file is accepted under any
// name; the result may then be DROP_NONE with found filled in, and drop_file_read guesses the
// format.
int drop_file_find(const char *path, int node, char *found, size_t size) {
    const char *dir_path = (path && path[0]) ? path : ".";
    struct stat st;
    if (stat(dir_path, &st) != 0)
        return DROP_NOT_FOUND;
    if (!S_ISDIR(st.st_mode)) {
        // Only a plain file: opening a FIFO or a device could wait for ever, and the board
        // would wait for the door with it.
        if (!S_ISREG(st.st_mode))
            return DROP_NOT_FOUND;
        // snprintf returns the length it needed, so this detects a cut path, which would name a
        // different file.
        if ((size_t)snprintf(found, size, "%s", dir_path) >= size)
            return DROP_NOT_FOUND;
        const char *base = strrchr(dir_path, '/');
        return drop_file_format_of(base ? base + 1 : dir_path);
    }

    DIR *dir = opendir(dir_path);
    if (!dir)
        return DROP_NOT_FOUND;
    // Indexed by rank, with slot 0 unused; a rank of 0 inside a slot marks it as empty.
    struct Candidate {
        char   name[256];
        int    rank;
        time_t mtime;
    } best[5] = {};
    time_t newest = 0;
    int any = 0;
    size_t dir_len = strlen(dir_path);
    const char *separator = (dir_len > 0 && dir_path[dir_len - 1] == '/') ? "" : "/";
    while (struct dirent *entry = readdir(dir)) {
        int rank = drop_rank(entry->d_name, node);
        if (rank == 0)
            continue;
        char full[DOOR_PATH_SIZE + 256];
        snprintf(full, sizeof full, "%s%s%s", dir_path, separator, entry->d_name);
        struct stat fst;
        // Also skips folders, pipes and entries that vanished since readdir returned them.
        if (stat(full, &fst) != 0 || !S_ISREG(fst.st_mode))
            continue;
        if (best[rank].rank && best[rank].mtime >= fst.st_mtime)
            continue;   // two names of one rank differing in case: the newer wins
        snprintf(best[rank].name, sizeof best[rank].name, "%s", entry->d_name);
        best[rank].rank = rank;
        best[rank].mtime = fst.st_mtime;
        if (!any || fst.st_mtime > newest)
            newest = fst.st_mtime;
        any = 1;
    }
    closedir(dir);

    for (int rank = 1; rank <= 4; rank++) {
        // The best rank wins unless it is more than DROP_FRESH_SECONDS older than the newest
        // candidate, so a DOOR32.SYS left from an earlier call does not beat a fresh DORINFO file.
        // The newest one always passes, so something is chosen whenever a candidate exists.
        if (!best[rank].rank || best[rank].mtime + DROP_FRESH_SECONDS < newest)
            continue;
        if ((size_t)snprintf(found, size, "%s%s%s", dir_path, separator, best[rank].name) >=
            size)
            return DROP_NOT_FOUND;
        return drop_file_format_of(best[rank].name);
    }
    return DROP_NOT_FOUND;
}

namespace {

// The format of a file whose name does not tell it.
int drop_guess_format(const char *text, size_t length) {
    if (length >= 3 && strncasecmp(text, "COM", 3) == 0)
        return DROP_DOORSYS;
    DropLines lines;
    drop_split(text, length, &lines);
    int count = lines.count;
    while (count > 0 && lines.length[count - 1] == 0)
        count--;
    return count <= 11 ? DROP_DOOR32 : DROP_DORINFO;
}

}   // namespace

int drop_file_read(const char *file, int format, DropFileInfo *info) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT) ? DROP_NOT_FOUND : DROP_UNREADABLE;
    char *text = (char *)malloc(DROP_FILE_MAX);
    if (!text) {
        close(fd);
        return DROP_UNREADABLE;
    }
    size_t length = 0;
    int rc = DROP_OK;
    // read may deliver less than asked for, so it repeats until end of file or a full buffer;
    // anything beyond DROP_FILE_MAX is ignored.
    while (length < DROP_FILE_MAX) {
        ssize_t n = read(fd, text + length, DROP_FILE_MAX - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            rc = DROP_UNREADABLE;
            break;
        }
        if (n == 0)
            break;
        length += (size_t)n;
    }
    close(fd);
    if (rc == DROP_OK) {
        // The range check relies on DROP_DOORSYS lying between these two constants.
        if (format < DROP_DOOR32 || format > DROP_DORINFO)
            format = drop_guess_format(text, length);
        // The buffer has no terminator, so the length must go along with it.
        rc = drop_file_parse(format, text, length, info);
    }
    free(text);
    return rc;
}
