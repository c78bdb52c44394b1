// marketctl league publish: one league day, kept, then copied into every board's outbox.
//
// The run, holding league.lck:
//   1. roster.cfg, the secret key and every board's outbox are checked: any fault refuses
//      the run with nothing changed; then the boards' activity files are taken from the
//      inbox (league_intake.h);
//   2. each board gets every kept day after its sent/ record, in order (what an earlier
//      run left undone: a board's folder that was full, a run that was killed);
//   3. the new day: the last kept day's market (or, on a season's first day, the built-in
//      companies with their trends drifted once) moved by the game's own daily update,
//      signed and written into days/ (the day is published once it is there);
//   4. every board gets it as in 2;
//   5. the ranking: every board replayed afresh against the days, one signed ranking file
//      per board into its outbox and the coordinator's copy in ranking/
//      (league_ranking_send.h). A fault here leaves the day published and is said.
// A copy into an outbox goes under its temporary name first; sent/TAG.next notes it before
// the rename and sent/TAG after, so a run killed at any instant neither leaves a half file
// in an outbox nor sends a board a day twice, and sent/ is never ahead of the outbox.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

#include "common/dates.h"
#include "common/market_file.h"
#include "common/default_market.h"
#include "common/league/league_day_name.h"
#include "common/league/league_files.h"
#include "common/os_calls.h"
#include "market/simulation/daily_update.h"
#include "marketctl/league_coordinator.h"
#include "marketctl/league_files.h"
#include "marketctl/league_intake.h"
#include "marketctl/league_ranking_send.h"
#include "marketctl/league_standing.h"
#include "marketctl/league_kept_days.h"

namespace {

struct Run {
    Roster roster;
    LeaguePublicKey coordinator;
    std::vector<KeptDay> days;
    std::map<std::pair<int32_t, int32_t>, std::string> bytes;   // kept days read so far
    int failures = 0;
};

void fail(Run *run, const std::string &line) {
    fprintf(stderr, "marketctl: league publish: %s\n", line.c_str());
    run->failures++;
}

// The signed bytes of a kept day, read and checked once per run (and a fault said once).
// "" when it is not sound.
std::string kept_bytes(Run *run, const KeptDay &kept) {
    auto found = run->bytes.find({kept.season, kept.day});
    if (found != run->bytes.end())
        return found->second;
    static unsigned char data[LEAGUE_DAY_FILE_SIZE];
    static LeagueDay day;
    std::string error, &bytes = run->bytes[{kept.season, kept.day}];
    if (kept_day_read(kept, &run->coordinator, run->roster.league, data, &day, &error) == 0)
        bytes.assign((const char *)data, LEAGUE_DAY_FILE_SIZE);
    else
        fail(run, error);
    return bytes;
}

// Finishes a copy a killed run left between its rename and sent/TAG.
int finish_copy(Run *run, const RosterBoard &board, DayMark *sent) {
    std::string next = std::string(board.tag) + ".next";
    DayMark noted;
    int got = sent_read(next, &noted);
    if (got < 0) {
        fail(run, "link " + std::string(board.tag) + ": " + SENT_DIR + "/" + next + " is damaged");
        return -1;
    }
    if (got > 0 && day_mark_before(*sent, noted)) {
        char name[LEAGUE_DAY_NAME_SIZE];
        league_day_file_name(run->roster.league, board.tag, noted.season, noted.day, name);
        if (access(league_temporary_path(board.outbox, name).c_str(), F_OK) == 0 &&
            league_rename_temporary(board.outbox, name) != 0) {
            fail(run, "link " + std::string(board.tag) + ": " + name +
                          " could not be renamed in outbox " + board.outbox + ": " +
                          strerror(errno));
            return -1;
        }
        if (sent_write(board.tag, noted) != 0) {
            fail(run,
                 std::string("sent/") + board.tag + " could not be written: " + strerror(errno));
            return -1;
        }
        *sent = noted;
    }
    if (got > 0)
        unlink((std::string(SENT_DIR) + "/" + next).c_str());
    return 0;
}

// One kept day into the board's outbox, then the records. 0, or -1 (said).
int copy_day(Run *run, const RosterBoard &board, const KeptDay &kept, const std::string &bytes) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name(run->roster.league, board.tag, kept.season, kept.day, name);
    DayMark mark = {kept.season, kept.day};
    std::string next = std::string(board.tag) + ".next", failed;
    if (league_write_temporary(board.outbox, name, bytes.data(), bytes.size()) != 0)
        failed = name + std::string(" could not be written into outbox ") + board.outbox;
    else if (sent_write(next, mark) != 0)
        failed = std::string(SENT_DIR) + "/" + next + " could not be written";
    else if (league_rename_temporary(board.outbox, name) != 0)
        failed = name + std::string(" could not be renamed in outbox ") + board.outbox;
    else if (sent_write(board.tag, mark) != 0)
        failed = std::string(SENT_DIR) + "/" + board.tag + " could not be written";
    if (!failed.empty()) {
        int error = errno;
        // The copy did not go out: neither its temporary nor the note stays.
        if (access((board.outbox + "/" + name).c_str(), F_OK) != 0) {
            unlink(league_temporary_path(board.outbox, name).c_str());
            unlink((std::string(SENT_DIR) + "/" + next).c_str());
        }
        fail(run, "link " + std::string(board.tag) + ": " + failed + ": " + strerror(error));
        return -1;
    }
    unlink((std::string(SENT_DIR) + "/" + next).c_str());
    return 0;
}

// Every board gets every kept day after its record, in order. The days sent in all.
int send_kept_days(Run *run) {
    int copies = 0;
    for (const RosterBoard &board : run->roster.boards) {
        DayMark sent = {0, 0};
        int got = sent_read(board.tag, &sent);
        if (got < 0) {
            fail(run, "link " + std::string(board.tag) + ": " + SENT_DIR + "/" + board.tag +
                          " is damaged");
            continue;
        }
        if (got == 0 && !run->days.empty())   // no record: from the current day on
            sent = {run->days.back().season, run->days.back().day - 1};
        if (finish_copy(run, board, &sent) != 0)
            continue;
        for (const KeptDay &kept : run->days) {
            if (!day_mark_before(sent, {kept.season, kept.day}))
                continue;
            std::string bytes = kept_bytes(run, kept);
            if (bytes.empty() || copy_day(run, board, kept, bytes) != 0)
                break;
            copies++;
        }
    }
    return copies;
}

// The new day's market in the global `market`, moved from `from` (or from the start of a
// season when null) with the game's daily update.
void move_market(const Market *from, const char *date, unsigned seed) {
    srand(seed);
    if (from == nullptr) {
        set_default_market();
        update_market_on(date, false);   // as a board's very first market
    } else {
        market = *from;
    }
    update_market_on(date, true);
}

// The league's standing with the new day, replayed afresh, signed to every board and kept.
void send_ranking(Run *run, const LeagueSecretKey *secret) {
    static LeagueStanding standing;
    std::string error;
    if (league_standing_make(run->roster, &run->coordinator, run->days, &standing, &error) != 0) {
        fail(run, "no ranking made: " + error);
        return;
    }
    run->failures += league_rankings_send(run->roster, secret, standing);
    printf("Ranking of season %d day %d: %zu verified and %zu unverified players\n",
           (int)standing.season, (int)standing.day, standing.places.size(),
           standing.unverified.size());
}

int publish_locked(Run *run, const std::string &date_asked, bool new_season, unsigned seed) {
    std::string error;
    if (coordinator_roster(&run->roster, &error) != 0) {
        fprintf(stderr, "marketctl: league publish: %s: nothing published\n", error.c_str());
        return 1;
    }
    LeagueSecretKey secret;
    std::string problem = coordinator_key_problem(run->roster.key, &secret);
    if (problem.empty())
        league_public_half(&secret, &run->coordinator);
    for (const RosterBoard &board : run->roster.boards)
        if (problem.empty() && !(problem = coordinator_outbox_problem(board)).empty())
            problem = "link " + std::string(board.tag) + ": " + problem;
    if (problem.empty())
        kept_days_list(&run->days, &problem);   // says only what is wrong
    // The last day is where the next one starts: it must be sound before anything is sent.
    static LeagueDay latest, day;
    static unsigned char latest_bytes[LEAGUE_DAY_FILE_SIZE];
    bool have = !run->days.empty();
    if (problem.empty() && have &&
        kept_day_read(run->days.back(), &run->coordinator, run->roster.league, latest_bytes,
                      &latest, &problem) == 0)
        run->bytes[{latest.season, latest.day}].assign((const char *)latest_bytes,
                                                       LEAGUE_DAY_FILE_SIZE);
    if (!problem.empty()) {
        league_forget_secret_key(&secret);
        fprintf(stderr, "marketctl: league publish: %s: nothing published\n", problem.c_str());
        return 1;
    }
    kept_days_sweep();

    IntakeSummary intake;
    if (league_intake(run->roster, run->days, "publish", &intake) != 0)
        run->failures++;
    int copies = send_kept_days(run);
    char today[DATE_SIZE];
    std::string date = date_asked.empty() ? today_string(today) : date_asked;
    if (have && date_day_number(date.c_str()) <= date_day_number(latest.date)) {
        league_forget_secret_key(&secret);
        fprintf(stderr, "marketctl: league publish: already published a day for %s\n",
                date.c_str());
        return 1;
    }

    int32_t season = run->roster.season;
    if (have && latest.season > season)
        season = latest.season;   // a run killed before it rewrote the season line
    bool fresh = new_season || !have || latest.season < season;
    memset(&day, 0, sizeof day);
    memcpy(day.league, run->roster.league, LEAGUE_NAME_SIZE);
    day.season = new_season ? season + 1 : season;
    day.day = fresh ? 1 : latest.day + 1;
    day.sequence = have ? latest.sequence + 1 : 1;
    snprintf(day.date, sizeof day.date, "%s", date.c_str());
    move_market(fresh ? nullptr : &latest.market, day.date, seed);
    day.market = market;

    static unsigned char bytes[LEAGUE_DAY_FILE_SIZE];
    int encoded = league_day_encode(&day, &secret, bytes);
    KeptDay kept = {day.season, day.day, ""};
    char name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name(day.league, KEPT_DAY_TAG, day.season, day.day, name);
    kept.name = name;
    if (encoded != LEAGUE_DAY_OK) {
        league_forget_secret_key(&secret);
        fprintf(stderr, "marketctl: league publish: the day could not be signed: nothing "
                        "published\n");
        return 1;
    }
    if (league_file_put(KEPT_DAYS_DIR, name, bytes, sizeof bytes, 0644) != 0) {
        league_forget_secret_key(&secret);
        fprintf(stderr,
                "marketctl: league publish: %s/%s could not be written: %s: nothing "
                "published\n",
                KEPT_DAYS_DIR, name, strerror(errno));
        return 1;
    }
    os().step("league-day-kept");
    run->days.push_back(kept);
    run->bytes[{day.season, day.day}].assign((const char *)bytes, sizeof bytes);
    if (day.season != run->roster.season) {
        roster_set_season(&run->roster, day.season);
        if (roster_write(ROSTER_FILE, run->roster) != ROSTER_OK)
            fail(run, std::string(ROSTER_FILE) +
                          "'s season line could not be rewritten: " + strerror(errno));
    }
    copies += send_kept_days(run);
    printf("Published season %d day %d, %s, sequence %lld (%d cop%s into the outboxes)\n",
           (int)day.season, (int)day.day, day.date, (long long)day.sequence, copies,
           copies == 1 ? "y" : "ies");
    fflush(stdout);
    os().step("league-days-sent");
    send_ranking(run, &secret);
    league_forget_secret_key(&secret);
    return run->failures == 0 ? 0 : 1;
}

}   // namespace

int coordinator_publish(const std::string &date, bool new_season, unsigned seed) {
    std::string error;
    int lock = coordinator_lock(&error);
    if (lock < 0) {
        fprintf(stderr, "marketctl: league publish: %s: nothing published\n", error.c_str());
        return 1;
    }
    Run run;
    int rc = publish_locked(&run, date, new_season, seed);
    close(lock);
    return rc;
}
