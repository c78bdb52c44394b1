/*
 * Lays out a league ranking as lines of text in one string, plain or coloured from the same
 * sequence of calls. league_bulletin_make clears the string and everything after that appends, so
 * the order of the calls is the order on the screen. The helpers share a Bulletin, which carries
 * the chosen form and a pointer to the caller's string. A colour stays in force until the next
 * paint, so a helper that paints also colours the lines written after it.
 */
#include "common/league/league_bulletin.h"

#include <cstdio>
#include <cstring>

#include "common/control_bytes.h"

const char LEAGUE_BULLETIN_TEXT[] = "league.bul";
const char LEAGUE_BULLETIN_ANSI[] = "league.ans";

namespace {

constexpr int WIDTH = 79;
constexpr int RULE = 62;
constexpr int REASON_INDENT = 10;

// The values index COLOURS in paint, so both lists must keep the same order and length.
enum Paint { PAINT_TITLE, PAINT_HEADING, PAINT_TEXT, PAINT_PLAYER, PAINT_REASON };

struct Bulletin {
    bool ansi;
    std::string *out;
};

// Each sequence sets brightness, foreground and background together, so no part of the previous
// colour carries over.
void paint(Bulletin *b, Paint p) {
    static const char *const COLOURS[] = {"\x1b[1;37;40m", "\x1b[1;33;40m", "\x1b[0;37;40m",
                                          "\x1b[1;32;40m", "\x1b[0;36;40m"};
    if (b->ansi)
        *b->out += COLOURS[p];
}

void line(Bulletin *b, const std::string &text = "") {
    *b->out += text;
    *b->out += "\r\n";
}

// A text of 39 characters gets (79 - 39) / 2 = 20 blanks. The size is tested first because the
// subtraction is unsigned and would wrap for a longer text, which is written with no margin and is
// not cut.
void centred(Bulletin *b, Paint p, const std::string &text) {
    paint(b, p);
    size_t margin = text.size() < (size_t)WIDTH ? (WIDTH - text.size()) / 2 : 0;
    line(b, std::string(margin, ' ') + text);
}

void rule(Bulletin *b) {
    paint(b, PAINT_TEXT);
    // 0xc4 is the horizontal line character of code page 437, one byte like the hyphen, so both
    // forms are equally wide.
    line(b, "     " + std::string(RULE, b->ansi ? '\xc4' : '-'));
}

// The columns of a place; the heading uses the same widths.
std::string columns(const char *rank, const char *tag, const char *name, const char *worth) {
    char text[128];   // 66 columns for the longest fields
    snprintf(text, sizeof text, "      %4s  %-8s  %-31s  %11s", rank, tag, name, worth);
    return text;
}

void places(Bulletin *b, const std::vector<RankingPlace> &list) {
    paint(b, PAINT_HEADING);
    line(b, columns("Rank", "Board", "Player Name", "Net Worth"));
    rule(b);
    paint(b, PAINT_PLAYER);
    for (const RankingPlace &p : list) {
        char rank[16], worth[16], name[NAME_SIZE];
        snprintf(rank, sizeof rank, "%d", (int)p.rank);
        snprintf(worth, sizeof worth, "%ld", (long)p.net_worth);
        line(b, columns(rank, p.tag, blank_control_bytes(name, p.name, NAME_SIZE), worth));
    }
}

// The text in lines of at most WIDTH columns, each indented, broken at blanks (a word longer
// than a line is cut).
void wrapped(Bulletin *b, const std::string &text, int indent) {
    size_t room = (size_t)(WIDTH - indent), at = 0;
    while (at < text.size()) {
        size_t end = at + room;
        if (end >= text.size()) {
            end = text.size();
        } else {
            // The search starts at `end` itself, so a word that stops exactly at the limit still
            // fits. A blank must lie beyond `at`, or the line would be empty and the loop would
            // not advance; otherwise the word is cut at `end`.
            size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > at)
                end = blank;
        }
        line(b, std::string((size_t)indent, ' ') + text.substr(at, end - at));
        at = end;
        // The blanks at the break are dropped, so the next line starts exactly at the indent.
        while (at < text.size() && text[at] == ' ')
            at++;
    }
}

}   // namespace

void league_bulletin_make(const LeagueRanking *r, bool ansi, std::string *out) {
    out->clear();
    Bulletin bulletin = {ansi, out};
    Bulletin *b = &bulletin;
    // Formatted lines are cut to 79 characters by this size.
    char text[WIDTH + 1];
    line(b);
    line(b);
    centred(b, PAINT_TITLE, r->league);
    centred(b, PAINT_TITLE, "L E A G U E   T O P   1 0   T Y C O O N S");
    line(b);
    line(b);
    snprintf(text, sizeof text, "Day %d of season %d, %s", (int)r->day, (int)r->season, r->date);
    centred(b, PAINT_TEXT, text);
    snprintf(text, sizeof text, "%d players ranked in the league, %d not verified",
             (int)r->verified_count, (int)r->unverified_count);
    centred(b, PAINT_TEXT, text);
    line(b);
    places(b, r->top);
    if (!r->board_players.empty()) {
        line(b);
        snprintf(text, sizeof text, "The players of this board (%s)", r->tag);
        centred(b, PAINT_TITLE, text);
        places(b, r->board_players);
    }
    if (!r->board_unverified.empty()) {
        line(b);
        snprintf(text, sizeof text, "Not verified, so not ranked (%s)", r->tag);
        centred(b, PAINT_TITLE, text);
        rule(b);
        for (const RankingUnverified &u : r->board_unverified) {
            char name[NAME_SIZE];
            paint(b, PAINT_PLAYER);
            line(b, std::string("      ") + blank_control_bytes(name, u.name, NAME_SIZE));
            std::string reason = u.reason;
            // A serial of 0 or less adds no entry number to the reason.
            if (u.serial > 0)
                reason += " (entry " + std::to_string(u.serial) + ")";
            paint(b, PAINT_REASON);
            wrapped(b, reason, REASON_INDENT);
        }
    }
    // Puts the terminal back to its default colours, as the last paint would otherwise colour
    // whatever is shown next.
    if (ansi)
        *out += "\x1b[0m";
}
