// Start-up: the door session, the configuration, the market and its daily update, the
// caller's record, the refusals and time controls, the first screens and reports.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "common/daily_step.h"
#include "common/data_fault.h"
#include "common/data_lock.h"
#include "common/dates.h"
#include "common/default_market.h"
#include "common/league/league_config.h"
#include "common/league/league_import.h"
#include "common/market_file.h"
#include "common/market_store.h"
#include "common/names_equal.h"
#include "common/patient_open.h"
#include "common/session_presence.h"
#include "door/opendoor.h"
#include "doorlog/door_log.h"
#include "market/screens/error_log.h"
#include "market/screens/prompt_line.h"
#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/screens/session_state.h"
#include "market/session/config.h"
#include "market/session/options.h"
#include "market/session/player_lookup.h"
#include "market/session/session_end.h"
#include "market/session/small_terminal.h"
#include "market/session/startup.h"
#include "market/session/startup_screens.h"
#include "market/session/time_controls.h"
#include "market/simulation/daily_update.h"
#include "market/terminal/caller_line.h"
#include "market/terminal/terminal.h"
#include "market/trading/net_worth.h"
#include "market/trading/shared_data.h"
#include "market/trading/trading.h"

int parse_node_number(const char *text) {
    if (text == nullptr)
        return 0;
    errno = 0;
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno == ERANGE || end == text || value < 0 || value > INT16_MAX)
        return 0;
    return (int)value;
}

namespace {

void copy_caller_name() {
    std::memset(caller_name, 0, sizeof caller_name);
    const char *name = market_player_name();   // the real name, or the alias with --alias
    std::memcpy(caller_name, name, strnlen(name, NAME_SIZE - 1));
}

}   // namespace

void door_start_session(int argc, char **argv) {
    if (argc <= 1) {
        od_control.remote = 0;
        od_init();
        od_control.user_name[NAME_SIZE - 1] = '\0';
        today_string(today);
    } else {
        std::strcpy(od_control.user_name, "VTX Initialization");
        today_string(today);
        const char *directory = argc > 2 ? argv[2] : nullptr;
        const char *handle = argc > 3 ? argv[3] : nullptr;
        door_start(parse_node_number(argv[1]), directory, handle);
    }
    copy_caller_name();
    log_door_started();
    data_lock_give_up_when(caller_hung_up);
}

namespace {

// The market cannot be had, and the caller is sent away: Error [41], unless the lock file or
// the journal stood in the way, which is then logged by its name and the reason.
[[noreturn]] void refuse_unreadable_market(const char *why) {
    static char because[128];
    DataFault fault = data_fault_last();
    if (log_data_fault()) {
        std::snprintf(because, sizeof because, "refused: %s: %s", fault.file,
                      data_fault_reason(fault));
        end_session_because(SESSION_REFUSED, because);
    }
    report_error(0, "Error [41] - Can't read market info file (market.dat)\n\n");
    end_session_because(SESSION_REFUSED, why);
}

// market.dat read over the built-in companies with the lock held shared; the caller is sent
// away when the lock cannot be had or market.dat is unreadable. MARKET_STORE_OK or
// MARKET_STORE_MISSING.
int read_market_shared() {
    static unsigned char bytes[MARKET_FILE_SIZE];
    DataLock lock;
    data_lock_init(&lock);
    int taken = data_lock_take(&lock, DATA_SHARED, DATA_LOCK_START_WAIT_MS);
    if (taken == DATA_LOCK_TIMEOUT || taken == DATA_LOCK_FAILED)
        refuse_unreadable_market("refused: market.dat busy");
    set_default_market();
    int rc = market_store_read(bytes, &market);
    if (rc == MARKET_STORE_OK)
        shared_data_note_market_read();
    data_lock_release(&lock);
    if (rc == MARKET_STORE_SHORT) {
        data_fault_clear();   // whatever the journal's state, market.dat itself is the cause
        refuse_unreadable_market("refused: market.dat unreadable");
    }
    return rc;
}

// Whether the market is today's is decided under the data lock only: a copy running the
// daily step holds it from its date check until both files are in place. A first look
// without the lock chooses the way: a market that looks moved today (or unreadable) is read
// again with the lock held shared, and only if it really is today's is it taken as it is.
// Returns 1 when taken.
int take_current_market() {
    static unsigned char bytes[MARKET_FILE_SIZE];
    set_default_market();
    int look = market_store_read(bytes, &market);
    if (look == MARKET_STORE_MISSING ||
        (look == MARKET_STORE_OK && std::strncmp(market.last_update, today, DATE_SIZE) != 0))
        return 0;
    int rc = read_market_shared();
    return rc == MARKET_STORE_OK && std::strncmp(market.last_update, today, DATE_SIZE) == 0;
}

// A session's share of a league import: the rest waits for the next session or the sysop's
// import.
constexpr int LEAGUE_SESSION_BUDGET_MS = 2000;

bool league_notice_shown = false;

void show_league_notice() {
    put_text("Updating market information, please stand by...");
    od_sleep(0);   // sends the notice now: the import may wait for another copy
    league_notice_shown = true;
}

void log_league_line(const char *line) {
    door_log("league: %s", line);
}

// market.dat as it stands, read with the lock held shared; the first market made when there
// is none.
void read_stored_market() {
    for (int attempt = 0; attempt < 2; attempt++) {
        if (read_market_shared() == MARKET_STORE_OK)
            return;
        int made = league_first_market(today, update_market_on, DAILY_STEP_WAIT_MS);
        if (made == DAILY_FRESH)
            door_log("daily step: %s", "the first market made and saved");
        else if (made != DAILY_CURRENT)
            refuse_unreadable_market("refused: market.dat busy or unreadable");
    }
    refuse_unreadable_market("refused: market.dat busy or unreadable");
}

const char *league_failure(int rc) {
    switch (rc) {
    case LEAGUE_IMPORT_BUSY:
        return "market.lck busy";
    case LEAGUE_IMPORT_UNREADABLE:
        return "market.dat or market.lgd unreadable";
    case LEAGUE_IMPORT_NOT_SAVED:
        return "a day could not be saved";
    case LEAGUE_IMPORT_NO_KEY:
        return "the coordinator's key file cannot be read";
    default:
        return "no market.dat";
    }
}

// A board in a league: the league's days in place of the daily step. The market is never
// moved here; a broken league.cfg leaves it as stored.
void load_league_market() {
    static LeagueConfig config;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    if (league_config_read(&config, error) != LEAGUE_CONFIG_OK) {
        door_log("league: %s; the market stays as stored", error);
    } else {
        LeagueImportOptions options =
            {today,   update_market_on,   DAILY_STEP_WAIT_MS, LEAGUE_SESSION_BUDGET_MS,
             nullptr, show_league_notice, log_league_line};
        LeagueImportSummary summary;
        int rc = league_import(&config, &options, &summary);
        if (summary.fresh)
            door_log("daily step: %s", "the first market made and saved");
        if (rc == LEAGUE_IMPORT_STOPPED)
            door_log("league: %d day(s) applied; the rest wait for the next session",
                     summary.applied);
        else if (rc < 0)
            door_log("league: no day applied: %s; the market stays as stored", league_failure(rc));
    }
    read_stored_market();
    if (league_notice_shown)
        erase_chars(48);
    std::memcpy(previous_update_date, market.last_update, DATE_SIZE);
}

}   // namespace

// The market: the built-in companies, market.dat over them, and the day's update when the
// market's date is not today. The update runs as the once-a-day step that only one copy at a
// time runs, so a copy started while another moves the market waits for it and takes the
// moved market over instead of moving it again. On a board in a league (a league.cfg beside
// market.dat) the league's days are applied instead, and the market is never moved here.
void load_market() {
    if (access(LEAGUE_CONFIG_PATH, F_OK) == 0 || errno != ENOENT) {
        load_league_market();
    } else if (!take_current_market()) {
        put_text("Updating market information, please stand by...");
        od_sleep(0);   // sends the notice now: the step may wait for another copy
        int step = daily_step_waiting(today, update_market_on, previous_update_date,
                                      DAILY_STEP_WAIT_MS);
        if (step == DAILY_BUSY || step == DAILY_UNREADABLE)
            refuse_unreadable_market("refused: market.dat busy or unreadable");
        shared_data_note_market_read();
        static const char *const outcomes[] = {"moved; market.dat and market.plr saved",
                                               "already moved by another copy",
                                               "the first market made and saved"};
        if (step >= DAILY_STEPPED && step <= DAILY_FRESH)
            door_log("daily step: %s", outcomes[step]);
        else
            door_log("daily step: FAILED (%d): neither file changed", step);
        if (step == DAILY_NOT_SAVED && !log_data_fault())
            log_error("Error - Can't save market info file (market.dat).\n");
        if (step == DAILY_PLAYERS_NOT_SAVED)
            log_error("Error - Can't save player file (market.plr).\n");
        erase_chars(48);
    } else {
        std::memcpy(previous_update_date, market.last_update, DATE_SIZE);
    }
    market_loaded = 1;
    shared_data_start();
}

namespace {

// "Sorry," and the three lines of why, then the prompt of wait_for_enter; whatever ends it
// ends the refused session: a caller who hangs up here has not played.
[[noreturn]] void refuse_caller(const char *const why[3], const char *how) {
    put_text("        Sorry,\r\n");
    put_text("\r\n");
    for (int i = 0; i < 3; i++)
        put_text("        %s\r\n", why[i]);
    put_text("\r\n");
    show_prompt("Press [ENTER] to continue...");
    input_line(line_buffer);
    check_input_event(line_buffer);
    end_session_because(SESSION_REFUSED, how);
}

void refuse_traded_today() {
    static const char *const why[3] = {"You have already traded stocks today.",
                                       "You may only do this once per day.",
                                       "Try again tomorrow."};
    refuse_caller(why, "refused: already traded today");
}

// One player, one session: the caller's name is claimed before the record is looked up, so
// that a second session of it (a caller on two nodes, or one who re-dialled while the old
// node still waits out the line) takes nothing from the market and books nothing. The
// console claims too: the sysop there under a caller's name plays on that caller's record.
// A session that cannot hold market.use cannot tell whether its name plays elsewhere, and the
// sysop's tool could not see it: it does not play.
void claim_player_name() {
    long holder = 0;
    int rc = session_presence_claim(caller_name, &holder);
    if (rc == PRESENCE_NAME_TAKEN) {
        door_log("player name in use: another session (pid %ld) plays it", holder);
        static const char *const why[3] = {"You are already trading stocks on another node.",
                                           "You may only do this on one node at a time.",
                                           "Try again in a few minutes."};
        refuse_caller(why, "refused: the name plays on another node");
    }
    if (rc == PRESENCE_BUSY || rc == PRESENCE_FAILED) {
        door_log("presence: %s", session_presence_problem());
        end_session_because(SESSION_REFUSED, "refused: market.use could not be held");
    }
    if (rc == PRESENCE_UNCLAIMED)
        door_log("presence: %s; playing on without a claim on the name",
                 session_presence_problem());
}

// The time controls of a remote caller. The routines show their own refusal lines; the pause
// lets the caller read them before the goodbye clears the screen.
void apply_time_controls() {
    int rc = time_controls("market.tim");
    if (rc == TIME_CONTROLS_DAMAGED)
        end_session_because(SESSION_REFUSED, "refused: market.tim damaged");   // shown, paused
    if (rc < 0) {
        sleep_seconds(5);
        end_session_because(SESSION_REFUSED, "refused by the time controls");
    }
    if (daily_controls() < 0) {
        sleep_seconds(5);
        end_session_because(SESSION_REFUSED, "refused by the daily limits");
    }
}

// 1 when the name holds nothing but blanks.
int blank_name(const char *name) {
    for (; *name != '\0'; name++)
        if (*name != ' ' && *name != '\t')
            return 0;
    return 1;
}

}   // namespace

void grant_editor_access() {
    char name[NAME_SIZE];
    std::memcpy(name, player.name, NAME_SIZE - 1);
    name[NAME_SIZE - 1] = '\0';
    // A blank sysop name (an empty fourth line of market.cfg) names nobody. Compared without
    // trailing blanks it would match a record without a name, such as the empty one a caller
    // plays on with when market.plr could not be read.
    int sysop = !blank_name(name) && names_equal(name, config.sysop_name);
    if (sysop || !is_remote()) {
        editor_access = 1;
        put_text("\r\nEditor access granted...\r\n");
        put_text("Enter CTRL E in main menu to enter the editor.\r\n");
        put_text("\r\n");
    }
}

unsigned startup_seed(long now, long pid) {
    // Copies started on several lines in the same second must not draw the same broker
    // reports: the process id goes into the high bits, where the time changes least.
    return (unsigned)now ^ ((unsigned)pid << 16) ^ ((unsigned)pid >> 16);
}

void mkinit(int argc, char **argv) {
    std::srand(startup_seed((long)time(nullptr), (long)getpid()));
    door_start_session(argc, argv);
    ask_small_terminal();   // before anything is claimed, stepped or saved
    session_presence_hold();

    show_sign_on();
    if (read_config_data() != 0)
        report_error(0, "Warning [40] - Cant't read config file (market.cfg).");
    claim_player_name();
    load_market();

    int lookup = find_or_create_player();
    if (lookup == LOOKUP_NO_FILE)
        log_error("Error - Can't read player file (market.plr).\n");
    starting_cash = player.cash;
    starting_worth = starting_net_worth(&player);
    int traded_today = std::strncmp(player.last_traded, today, DATE_SIZE) == 0;
    if (traded_today && is_remote())
        refuse_traded_today();
    if (!traded_today && is_remote())
        apply_time_controls();

    if (lookup == LOOKUP_NEW) {
        choose_graphics_mode();
        show_new_player_text();
        documentation_menu();
    } else {
        show_title_screen();
    }
    grant_editor_access();
    wait_for_enter();

    show_price_changes();
    if (margin_calls())
        end_session_because(SESSION_PLAYED, "wiped out by margin calls");
}
