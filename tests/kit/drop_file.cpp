/*
 * Builds the drop file a board leaves for a door: its name, its text, and the file on disk. The
 * form picks the layout, line ending, and letter case of the name, while the caller supplies the
 * session's values. write_drop_file joins the other two steps, which can also be used alone as
 * they touch no files.
 */
#include "tests/kit/drop_file.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace kit {

namespace {

// The cast matters: tolower is undefined for a negative char other than EOF.
std::string lower(std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

}   // namespace

std::string drop_file_name(const DropFileForm &form, const Caller &caller) {
    std::string name;
    switch (form.kind) {
    case DropFileKind::NONE:         return "";
    case DropFileKind::DOOR32_SYS:   name = "DOOR32.SYS"; break;
    case DropFileKind::DOOR_SYS:     name = "DOOR.SYS"; break;
    case DropFileKind::DORINFO1_DEF: name = "DORINFO1.DEF"; break;
    case DropFileKind::DORINFO_NODE: {
        int n = caller.node;
        // One character must hold the node: 9 gives '9', 10 gives 'A', 35 gives 'Z', and a node
        // outside 0 to 35 falls back to '1'.
        char digit = n >= 0 && n <= 9 ? (char)('0' + n) : n >= 10 && n <= 35 ? (char)('A' + n - 10) : '1';
        name = std::string("DORINFO") + digit + ".DEF";
        break;
    }
    }
    return form.lower_case_name ? lower(name) : name;
}

namespace {

std::string first_name(const std::string &name) {
    size_t blank = name.find(' ');
    return blank == std::string::npos ? name : name.substr(0, blank);
}

// Splits at the first blank, so "A B C" gives "A" and "B C". A single word has an empty last name,
// which still takes up its line and keeps later lines in place.
std::string last_name(const std::string &name) {
    size_t blank = name.find(' ');
    return blank == std::string::npos ? "" : name.substr(blank + 1);
}

}   // namespace

std::string drop_file_text(const DropFileForm &form, const Caller &c) {
    std::vector<std::string> lines;
    const std::string level = std::to_string(c.access_level);
    const std::string minutes = std::to_string(c.minutes_left);
    const std::string node = std::to_string(c.node);
    switch (form.kind) {
    case DropFileKind::NONE:
        return "";
    case DropFileKind::DOOR32_SYS:
        lines = {std::to_string(form.comm_type), std::to_string(form.handle), "38400", c.bbs_name + " 1.0",
                 "7", c.name, c.alias, level, minutes, "1", node};
        break;
    case DropFileKind::DOOR_SYS:
        // Readers find values by line position, so an entry added or removed shifts all that
        // follow; the numbers at the right mark the line. Time left appears twice, in seconds and
        // then minutes: 30 minutes gives 1800 and 30.
        lines = {"COM1:", "38400", "8", node, "38400", "Y", "Y", "Y", "Y",
                 c.name,                                         // 10
                 "Testville", "555-0100", "555-0101", "PASSWORD",
                 level,                                          // 15
                 "12", "01/01/26", std::to_string(c.minutes_left * 60),
                 minutes,                                        // 19
                 "GR", "24", "N", "1,2,3", "1", "12/31/99", "7", "Z", "0", "0", "0", "9999",
                 "01/01/70", "C:\\BBS\\", "C:\\BBS\\GEN\\", "Sysop",
                 c.alias,                                        // 36
                 "00:00", "Y", "N", "Y", "7", "0", "01/01/26", "12:00", "11:00", "9999", "0",
                 "0", "0", "Kit test caller", "0", "0"};
        break;
    case DropFileKind::DORINFO1_DEF:
    case DropFileKind::DORINFO_NODE:
        lines = {c.bbs_name, "Kit", "Sysop", "COM1", "38400 BAUD,N,8,1", "0",
                 first_name(c.name), last_name(c.name), "Testville", "1", level, minutes, "-1"};
        break;
    }
    // The last line gets its ending too.
    std::string text;
    for (const std::string &line : lines) text += line + (form.crlf ? "\r\n" : "\n");
    return text;
}

// Returns 0 on success, also for NONE, where no file is made, and -1 on failure. The directory
// must exist; a file of the same name is replaced.
int write_drop_file(const std::string &directory, const DropFileForm &form, const Caller &caller) {
    if (form.kind == DropFileKind::NONE) return 0;
    std::string path = directory + "/" + drop_file_name(form, caller);
    std::string text = drop_file_text(form, caller);
    // Binary mode, as the text already carries the line endings the form asks for.
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return -1;
    int rc = std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : -1;
    // Buffered bytes may reach the disk only at the close, so a failure there counts as a failed
    // write.
    if (std::fclose(f) != 0) rc = -1;
    return rc;
}

}  // namespace kit
