// The one way out of the game: booking, saving, the scoring summary, the top-ten bulletin,
// the goodbye and the exit status.
#include <cstdlib>

#include "common/dates.h"
#include "common/league/league_standing.h"
#include "common/market_file.h"
#include "door/opendoor.h"
#include "market/screens/screen_mode.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/screens/title_banner.h"
#include "market/session/config.h"
#include "market/session/session_end.h"
#include "market/session/session_end_log.h"
#include "market/terminal/caller_line.h"
#include "market/terminal/terminal.h"
#include "market/trading/shared_data.h"

namespace {

void show_scoring_summary(int32_t start, int32_t current) {
    show_title_banner();
    put_text("%s", screen_mode() == 2 ? ESC "[1;37;40m" : ESC "[1m");
    put_text("                              SCORING SUMMARY\r\n\r\n");
    put_text("        ");
    put_text("%s", screen_mode() != 0 ? ESC "[1;32;40m" : ESC "[0m");
    for (int i = 0; i < NAME_SIZE - 1 && caller_name[i] != '\0' && caller_name[i] != ' '; i++)
        put_char(caller_name[i]);
    put_text(" you started with a net worth of %ld.\r\n", (long)start);
    put_text("        Your current net worth is %ld.\r\n", (long)current);
    // A board in a league whose sysop turned the standing on: the caller's place in the
    // league's last ranking, when it ranks the caller. Nothing at all otherwise.
    char standing[160];
    if (league_standing_line(player.name, 80 - 8 - 1, standing, sizeof standing))
        put_text("        %s\r\n", standing);
}

void last_prompt() {
    char answer[LINE_BUFFER_SIZE];
    put_text("\r\n");
    put_text("%s", screen_mode() != 0 ? ESC "[1;37;40m" : ESC "[1m");
    put_text("                            Press [ENTER] to exit...");
    input_field(answer);   // whatever comes, the wait is over
}

// Status 0: the session counts. Everything that makes it permanent happens here, before the
// caller is shown anything that waits for a key.
void finish_played_session() {
    book_session(&player, today, session_start, time_of_day());
    int32_t start = 0;
    int32_t current = 0;
    score_holdings(&player, starting_worth, &start, &current);
    show_scoring_summary(start, current);
    // The session's changes of the market and the caller's record, as one change.
    shared_data_save();

    if (is_remote())
        write_top_ten_bulletin();
    last_prompt();
}

}   // namespace

void end_session(int status) {
    static int ending = 0;
    static const char *how;   // taken at once: the goodbye's own waits change nothing
    if (ending) {
        log_session_end(status, how);
        std::exit(status);   // called again from within the end: leave at once
    }
    ending = 1;
    how = session_end_how();

    if (status == SESSION_PLAYED)
        finish_played_session();

    clear_screen();
    put_text(ESC "[0;37;40m");
    put_text("\r\n");
    if (is_remote()) {
        put_text("Returning to %s....", config.bbs_name);
        put_text("\r\n");
        put_text("\r\n");
    }
    od_exit_session();
    log_session_end(status, how);
    std::exit(status);
}
