// market.err: the sysop's log of problems and editor visits.
#include "market/screens/error_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/data_fault.h"
#include "common/file_access.h"
#include "common/patient_open.h"
#include "doorlog/door_log.h"
#include "market/screens/session_state.h"
#include "market/terminal/caller_line.h"
#include "market/terminal/terminal.h"

namespace {

// Long enough for every message the game logs with its longest arguments (a 79-character
// file name); a longer one is cut here rather than written past the buffer.
const int LOG_MESSAGE_SIZE = 1024;
const int SHOWN_LIMIT = 79;   // the prompt line holds 79 characters

// Entry head "today   name\n", then the message as it is (no line end added). The door log
// gets the same message as one line of its own, also when market.err cannot be opened.
void error_log_append(const char *message) {
    door_log("market.err: %s", message);
    FileHandle file;
    file_init(&file, "market.err");
    // Copies on other lines append too: wait for one that holds the file for a moment.
    if (file_open_patiently(&file, FILE_APPEND, 0, 1) != 0)
        return;
    std::fprintf(file.stream, "%.*s   %.*s\n", DATE_SIZE - 1, today, NAME_SIZE - 1, player.name);
    std::fputs(message, file.stream);
    file_close(&file);
}

}   // namespace

int report_error(int show, const char *format, ...) {
    char message[LOG_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        message[0] = '\0';

    if (show == 1) {
        set_cursor(0, 23);
        put_text("%.*s", SHOWN_LIMIT, message);
        sleep_seconds(5);
    } else if (is_remote()) {
        sleep_seconds(5);
    }
    error_log_append(message);
    return 0;
}

int log_error(const char *format, ...) {
    char message[LOG_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0)
        message[0] = '\0';
    error_log_append(message);
    return 0;
}

int log_data_fault() {
    DataFault fault = data_fault_last();
    if (fault.file == nullptr)
        return 0;
    const char *kind = std::strcmp(fault.file, "market.lck") == 0   ? "lock"
                       : std::strcmp(fault.file, "market.jnl") == 0 ? "journal"
                                                                    : nullptr;
    if (kind == nullptr)
        return 0;
    log_error("Error - Can't use %s file (%s): %s.\n", kind, fault.file, data_fault_reason(fault));
    return 1;
}
