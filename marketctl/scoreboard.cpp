// marketctl scoreboard DIR: the day's top ten and market as a web page and two JSON files in
// a folder a board's web server serves. Read under the shared lock, written after it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "common/default_market.h"
#include "common/market_file.h"
#include "marketctl/commands.h"
#include "marketctl/ctl_lock.h"
#include "marketctl/data_files.h"
#include "marketctl/lock_messages.h"
#include "marketctl/scoreboard_files.h"
#include "marketctl/scoreboard_names.h"
#include "marketctl/scoreboard_texts.h"
#include "marketctl/text_escape.h"

namespace {

// The top ten, the facts and the market, as the game has them now. 0, or 1 with a message.
int read_scoreboard(Scoreboard *board) {
    static MarketData data;
    CtlLock lock;
    int taken = ctl_lock_take(&lock, 0, CTL_LOCK_WAIT_MS);
    if (taken != CTL_LOCK_OK) {
        lock_failure_message(taken);
        return 1;
    }
    int players = rank_players(SCOREBOARD_PLACES, &board->ranked);
    listing_facts_read(&board->facts, &data);
    ctl_lock_release(&lock);
    if (players == DATA_FILE_UNREADABLE) {
        fprintf(stderr, "marketctl: market.plr could not be read to its end: nothing published\n");
        return 1;
    }
    if (data.state == DATA_FILE_MISSING) {   // no session yet: the companies the game starts with
        set_default_market();
        board->market = market;
        return 0;
    }
    if (data.state != DATA_FILE_WHOLE || data.have != MARKET_FILE_SIZE) {
        fprintf(stderr, "marketctl: market.dat could not be read whole: nothing published\n");
        return 1;
    }
    board->market = data.image;
    return 0;
}

// header.html or footer.html when the sysop keeps one; a file that cannot be used is named
// on standard error and the built-in part used instead.
std::string sysop_part(const std::string &dir, const char *name) {
    std::string text, error;
    int rc = scoreboard_sysop_part(dir, name, &text, &error);
    if (rc != SCOREBOARD_FILE_OK && rc != SCOREBOARD_FILE_MISSING)
        fprintf(stderr, "marketctl: %s: not used, the built-in one instead\n", error.c_str());
    return text;
}

}   // namespace

int ctl_scoreboard(const CtlOptions &options) {
    const std::string &dir = options.target;
    static Scoreboard board;
    if (read_scoreboard(&board) != 0)
        return 1;
    if (options.initials)
        for (RankedPlayer &p : board.ranked) {
            std::string short_name = scoreboard_initials(field_text(p.name, NAME_SIZE));
            memset(p.name, 0, NAME_SIZE);
            memcpy(p.name, short_name.data(), short_name.size());   // never longer
        }
    struct stat status;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "marketctl: %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    if (stat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        fprintf(stderr, "marketctl: %s: not a folder\n", dir.c_str());
        return 1;
    }
    ScoreboardParts parts;
    parts.header = sysop_part(dir, "header.html");
    parts.footer = sysop_part(dir, "footer.html");
    parts.style_sheet = scoreboard_sysop_has(dir, "style.css");
    const struct {
        const char *name;
        std::string text;
    } files[] = {
        {"scores.json", format_top(board.ranked, SCOREBOARD_PLACES, FORMAT_JSON, board.facts)},
        {"market.json", scoreboard_market_json(board)},
        {"index.html", scoreboard_page(board, parts)},
    };
    for (const auto &f : files) {
        std::string error;
        if (scoreboard_publish(dir, f.name, f.text, &error) != SCOREBOARD_FILE_OK) {
            fprintf(stderr, "marketctl: scoreboard not published whole: %s\n", error.c_str());
            return 1;
        }
    }
    scoreboard_sync_dir(dir);
    printf("Scoreboard published in %s: index.html, scores.json, market.json\n", dir.c_str());
    return 0;
}
