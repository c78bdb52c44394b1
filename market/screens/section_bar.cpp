// Section bars: a title centred between two runs of fill characters.
#include "market/screens/section_bar.h"

#include <cstring>

#include "market/screens/screen_mode.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

struct BarRuns {
    const char *title;
    int left;                        // fill characters before the blank and the title
    int right;                       // fill characters after the title and its blank
};

// The runs are set per title, not computed: the help and editor bars are not centred alike
// (TRADING HELP MENU is one column wider than every other bar).
const BarRuns BAR_RUNS[] = {
    {"THE VANTRELIUM STOCK EXCHANGE", 22, 23},
    {"MAIN COMMAND MENU", 28, 29},
    {"GRAPHICS SELECTION MENU", 25, 26},
    {"MAIN HELP MENU", 29, 31},
    {"STOCK TRADING MENU", 27, 29},
    {"TRADING HELP MENU", 28, 30},
    {"STOCK TYPE SELECTION MENU", 24, 25},
    {"MESSAGES & PROMPTS", 28, 28},
    {"COMPANY PROFILE", 29, 30},
    {"PLAYER PROFILE", 29, 31},
    {"MAIN EDITOR MENU", 28, 30},
    {"PLAYER EDIT MENU", 28, 30},
    {"COMPANY EDIT MENU", 27, 30},
    {"COMPANY PROFILE MENU", 25, 29},
    {"COMPANY PROFILE EDIT", 25, 29},
    {"COMPANY STOCKS MENU", 26, 29},
};

constexpr int BAR_WIDTH = 76;        // runs, blanks and title of a bar without a table entry
constexpr int RUN_MAX = 80;

void find_runs(const char *title, int *left, int *right) {
    for (const BarRuns &runs : BAR_RUNS) {
        if (std::strcmp(runs.title, title) == 0) {
            *left = runs.left;
            *right = runs.right;
            return;
        }
    }
    int room = BAR_WIDTH - 2 - (int)std::strlen(title);
    if (room < 0) room = 0;
    *left = room / 2;
    *right = room - room / 2;
}

void fill_run(char *run, char fill, int length) {
    if (length > RUN_MAX) length = RUN_MAX;
    std::memset(run, fill, (size_t)length);
    run[length] = '\0';
}

}  // namespace

void show_section_bar(const char *title, int row) {
    set_cursor(0, row);
    clear_line();
    if (plain_output()) {   // the title alone makes the line
        put_text("%s\r\n", title);
        return;
    }
    int mode = screen_mode();
    if (mode < MODE_PLAIN || mode > MODE_COLOUR) return;
    int left = 0, right = 0;
    find_runs(title, &left, &right);
    char left_run[RUN_MAX + 1], right_run[RUN_MAX + 1];
    if (mode == MODE_COLOUR) {
        // Blank runs on green: the blanks beside the title are part of the runs.
        fill_run(left_run, ' ', left + 1);
        fill_run(right_run, ' ', right + 1);
        put_text("  " ESC "[1;37;42m%s%s%s\r\n", left_run, title, right_run);
        return;
    }
    char fill = (mode == MODE_PLAIN) ? '=' : '\xCD';
    fill_run(left_run, fill, left);
    fill_run(right_run, fill, right);
    put_text("  " ESC "[1;37;40m%s %s %s\r\n", left_run, title, right_run);
}

// Plain output has no areas to name: the prompts follow the text.
void show_messages_bar() {
    if (plain_output())
        return;
    show_section_bar("MESSAGES & PROMPTS", 22);
    put_text(ESC "[0;37;40m");
}
