// The drop files a board writes for a door: who the caller is and how long they may stay.
#pragma once

#include <string>

namespace kit {

enum class DropFileKind {
    NONE,           // no drop file at all
    DOOR32_SYS,     // 11 lines: comm type, handle, ..., name, alias, level, minutes, ..., node
    DOOR_SYS,       // 52 lines (the GAP form): COMn:, ..., name (10), level (15), minutes (19)
    DORINFO1_DEF,   // 13 lines: BBS, sysop, COM port, ..., first and last name, level, minutes
    DORINFO_NODE,   // DORINFOn.DEF: the node's digit, A..Z for nodes 10-35
};

struct Caller {
    std::string name = "Test Caller";   // real name (DORINFO splits it at the first blank)
    std::string alias = "tcaller";      // DOOR32.SYS line 7, DOOR.SYS line 36
    int access_level = 10;
    int minutes_left = 60;
    int node = 1;
    std::string bbs_name = "Kit Test BBS";
};

struct DropFileForm {
    DropFileKind kind = DropFileKind::DOOR32_SYS;
    bool lower_case_name = false;   // door32.sys instead of DOOR32.SYS
    bool crlf = true;               // CR LF line ends; false: LF only (Synchronet for native doors)
    int comm_type = 2;              // DOOR32.SYS line 1: 0 local, 2 telnet
    int handle = -1;                // DOOR32.SYS line 2
};

// The file name for the form's kind and the caller's node ("" for NONE).
std::string drop_file_name(const DropFileForm &form, const Caller &caller);

// The file's whole text.
std::string drop_file_text(const DropFileForm &form, const Caller &caller);

// Writes the drop file into directory (no-op for NONE). Returns 0, or -1 when the file
// cannot be written.
int write_drop_file(const std::string &directory, const DropFileForm &form, const Caller &caller);

}  // namespace kit
