// The board's drop file: who the caller is and how long they may stay.
//
// Three formats are read (line numbers from 1):
//   DOOR32.SYS    1 comm type (0 local, 1 serial, 2 socket), 2 handle, 4 board name,
//                 6 caller's name (7, the alias, when 6 is empty), 7 alias,
//                 8 security level, 9 minutes left, 11 node
//   DOOR.SYS      4 node, 10 caller's name, 15 security level, 19 minutes left,
//                 36 alias (the 52-line form)
//   DORINFOn.DEF  1 board name, 7 and 8 first and last name, 11 security level,
//                 12 minutes left
// Lines may end in CR LF or LF. The name (and the alias) loses every byte below 32 and byte 127 (it reaches
// log files, the bulletin and other callers' screens), its outer blanks, and everything
// past 31 characters. Minutes are clamped to 1..32767, security levels to 0..65535.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/opendoor.h"

enum DropFileFormat {
    DROP_NONE    = 0,
    DROP_DOOR32  = 1,   // DOOR32.SYS
    DROP_DOORSYS = 2,   // DOOR.SYS
    DROP_DORINFO = 3,   // DORINFOn.DEF
};

enum DropFileResult {
    DROP_OK        =  0,
    DROP_NOT_FOUND = -1,   // no drop file at the path or in the directory
    DROP_UNREADABLE = -2,  // found but could not be read
    DROP_NO_NAME   = -3,   // read, but it names no caller
};

constexpr int DROP_NAME_MAX = 31;     // characters of the caller's name kept

struct DropFileInfo {
    int      format;                      // DropFileFormat
    char     user_name[DOOR_NAME_SIZE];   // cleaned as above, 31 characters at most
    char     alias[DOOR_NAME_SIZE];       // cleaned the same way; "" when the file has none
    uint16_t access_level;
    int16_t  time_left;                   // minutes, 1..32767
    int16_t  node;                        // 0 when the file does not say
    int      comm_type;                   // DOOR32.SYS line 1; -1 other formats
    int32_t  handle;                      // DOOR32.SYS line 2; -1 none or other formats
    char     bbs_name[DOOR_NAME_SIZE];    // cleaned like the name; may be empty
};

// Stale files from an earlier session are skipped: of the drop files in a directory only
// those written at most this many seconds before the newest one are considered.
constexpr int DROP_FRESH_SECONDS = 10;

// Finds the drop file for node: path names the file itself (a plain file: a FIFO or a
// device is not found), or a directory (with or without a trailing "/") searched for, in
// this order, DOOR32.SYS, DOOR.SYS, DORINFOn.DEF (n the node: 1-9, A-Z for 10-35, and 0
// also for 10) and DORINFO1.DEF, names matched without regard to case. An empty path
// searches the current directory. Writes the file's path to found (size bytes) and returns
// its DropFileFormat (DROP_NONE for a named file whose name tells no format), or
// DROP_NOT_FOUND.
int drop_file_find(const char *path, int node, char *found, size_t size);

// The format a file name stands for (case ignored), DROP_NONE for another name.
int drop_file_format_of(const char *file_name);

// Parses drop-file text of a known format into info. Returns DROP_OK or DROP_NO_NAME.
int drop_file_parse(int format, const char *text, size_t length, DropFileInfo *info);

// Reads and parses the file found by drop_file_find. A file whose name tells no format is
// read as DOOR.SYS when its first line starts with "COM", else as DOOR32.SYS when it has
// at most 11 lines, else as DORINFOn.DEF. Returns a DropFileResult.
int drop_file_read(const char *file, int format, DropFileInfo *info);

// Copies text to out (size bytes) without bytes below 32 or 127, without outer blanks, and
// cut to max characters. Returns out.
char *drop_file_clean_name(const char *text, size_t length, char *out, size_t size, int max);
