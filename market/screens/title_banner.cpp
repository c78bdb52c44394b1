// The title banner: the game's name, boxed in line characters where the mode has them.
#include "market/screens/title_banner.h"

#include "market/screens/screen_mode.h"
#include "market/terminal/plain_output.h"
#include "market/terminal/terminal.h"

namespace {

void banner_box_line(char left, char right) {
    // Two corners and 77 bars make 79 characters, 80 bytes with the terminator. The 77 must equal
    // the inside of the title row, 10 blanks + 57 characters of title + 10 blanks, or the right
    // edge no longer lines up.
    char line[82];
    int n = 0;
    line[n++] = left;
    for (int i = 0; i < 77; i++)
        line[n++] = '\xCD';
    line[n++] = right;
    line[n] = '\0';
    put_text("%s\r\n", line);
}

}   // namespace

// A macro because it is joined to the string literals beside it at compile time, which a variable
// could not be.
#define BANNER_TITLE "T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E"

void show_title_banner() {
    clear_screen();
    // Tested before the mode, so the words replace the banner in every mode.
    if (plain_output()) {   // the title as words, not letter by letter
        put_text("THE ZODODIVUZA STOCK EXCHANGE\r\n");
        return;
    }
    switch (screen_mode()) {
    case 0:
        put_text("\r\n");
        put_text("           " BANNER_TITLE "\r\n");
        put_text("\r\n");
        put_text("\r\n");
        break;
    case 1:
        banner_box_line('\xC9', '\xBB');
        put_text("\xBA          " BANNER_TITLE "          \xBA\r\n");
        banner_box_line('\xC8', '\xBC');
        put_text("\r\n");
        break;
    case 2:
        put_text(ESC "[1;36;40m");
        put_text(ESC "[1;37;40m");
        banner_box_line('\xC9', '\xBB');
        // clang-format off
        put_text(ESC "[1;37;40m\xBA          " ESC "[1;32;40m" BANNER_TITLE "          "
                 ESC "[1;37;40m\xBA\r\n");
        // clang-format on
        put_text(ESC "[1;37;40m");
        banner_box_line('\xC8', '\xBC');
        put_text("\r\n");
        break;
    // Any other mode is left with just the cleared screen.
    default:
        break;
    }
}
