// The boards' newer drop files, read beside the usual one for what DOOR32.SYS cannot say:
// the caller's terminal size and the character set of the connection.
//
//   BBSDEV.DRP    lines ending in CR LF (LF alone is taken too), format 1 (the bbsdev.drp
//                 format of RealDeuce/bbsdev.drp, 19 lines, as ENiGMA's and ANetBBS's
//                 writers produce it): 1 format version "1.x", 6 terminal columns,
//                 7 terminal rows, 12 the connection's character set by its IANA name
//                 ("IBM437", "UTF-8")
//   DOORDROP.INI  KEY=value lines under [section] headers, ';' or '#' comment lines (the
//                 DOORDROP.INI named-value drop file, draft 0.7 of 2026-10-01): TERM_COLS
//                 and TERM_ROWS in [terminal], COMM_CHARSET in [comm] ("CP437", "UTF-8");
//                 the first of a key counts, other keys and sections are not looked at, a
//                 Ctrl-Z ends the file
// Nothing else in them is used: not a path, a handle, a name or a time. A file is taken
// whole or not at all: larger than BOARD_DROP_FILE_MAX bytes, a line longer than
// BOARD_DROP_LINE_MAX bytes, a control byte other than CR, LF and tab, a number that is not
// decimal digits or lies outside 1..BOARD_DROP_SIZE_MAX, or a character set other than code
// page 437 and UTF-8 under one of their names, and the file is damaged.
#pragma once

#include <cstddef>

enum BoardDropKind {
    BOARD_DROP_BBSDEV = 1,     // BBSDEV.DRP
    BOARD_DROP_DOORDROP = 2,   // DOORDROP.INI
};

constexpr size_t BOARD_DROP_FILE_MAX = 8192;
constexpr size_t BOARD_DROP_LINE_MAX = 255;   // bytes, without the line end
constexpr int BOARD_DROP_SIZE_MAX = 1000;     // columns or rows

struct BoardDropInfo {
    int columns;   // 0 when the file gives no size
    int rows;
    int charset;   // DOOR_CHARSET_CP437 or DOOR_CHARSET_UTF8; -1 when it gives none
};

enum BoardDropResult {
    BOARD_DROP_OK = 0,
    BOARD_DROP_ABSENT = -1,    // no such file
    BOARD_DROP_DAMAGED = -2,   // unreadable, or not what the format allows (why says)
};

// The file's usual name: "BBSDEV.DRP" or "DOORDROP.INI".
const char *board_drop_name(int kind);

// Parses the text of a file of the kind. Returns BOARD_DROP_OK or BOARD_DROP_DAMAGED, with
// a few words on what is wrong in why (why_size bytes).
int board_drop_parse(int kind, const char *text, size_t length, BoardDropInfo *info, char *why,
                     size_t why_size);

// Finds the kind's file in directory dir, its name in any case, a plain file only; the
// path goes to found (size bytes). Returns BOARD_DROP_OK or BOARD_DROP_ABSENT.
int board_drop_find(const char *dir, int kind, char *found, size_t size);

// Reads and parses the file at path (without waiting on anything but a plain file).
// Returns a BoardDropResult.
int board_drop_read(const char *path, int kind, BoardDropInfo *info, char *why, size_t why_size);

// Reads both files beside the drop file at drop_file (in its folder), DOORDROP.INI first:
// each figure comes from the first file that gives it. A file written more than
// DROP_FRESH_SECONDS before the drop file is left from an earlier session and not read. The
// door log gets a line for each file read or ignored. Returns what was found in *info; for
// the size and the character set, the name of the file that gave it (or "").
void board_drops_beside(const char *drop_file, BoardDropInfo *info, const char **size_from,
                        const char **charset_from);
