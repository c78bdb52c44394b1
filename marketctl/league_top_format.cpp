/*
 * Renders a league standing as one string in one of four formats: plain text, ANSI, JSON or HTML.
 * league_top_format picks the renderer, and each of them writes the same two parts: the ranked
 * places, cut to count by places_shown, and then the unverified players, which count does not
 * limit. Player names go through name_of and then through the escape of the format in hand, so a
 * new column with outside text needs the matching escape. Line ends are \r\n in the ANSI listing
 * and \n in the others' own lines.
 */
#include "marketctl/league_top_format.h"

#include <ctime>

#include "marketctl/commands.h"
#include "marketctl/listing_parts.h"
#include "marketctl/text_escape.h"

// A macro and not a constant, so that the compiler can join it to the string literals that follow
// it.
#define ESC LISTING_ESC

namespace {

std::string name_of(const char *name) {
    return field_text(name, NAME_SIZE);
}

std::string day_of(const LeagueStanding &s) {
    return printed("season %d day %d, %s", (int)s.season, (int)s.day,
                   field_text(s.date, DATE_SIZE).c_str());
}

// The entry that failed, as a reader counts: "" when none is to blame.
std::string entry_of(const RankingUnverified &u) {
    // A serial of 17 gives "entry 17"; 0 or less gives no text, which callers test to leave the
    // brackets out.
    return u.serial > 0 ? printed("entry %lld", (long long)u.serial) : "";
}

// Words of an ASCII text in lines of at most `width` characters, each after `indent`.
std::string wrapped(const std::string &text, size_t indent, size_t width) {
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // The 1 is the blank between words. With an indent of 15 and a width of 79, a line of 58
        // characters still takes a word of 5 (15 + 58 + 1 + 5 = 79), while a word of 6 starts a
        // new line. A word too long for any line is not split: it stands alone and runs over the
        // width.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += std::string(indent, ' ') + line + "\r\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // waiting here.
    if (!line.empty())
        out += std::string(indent, ' ') + line + "\r\n";
    return out;
}

size_t places_shown(const LeagueStanding &s, int count) {
    // With 3 places and a count of 10 this is 3. count must not be negative, as the cast would
    // turn it into a huge number and show every place.
    return s.places.size() < (size_t)count ? s.places.size() : (size_t)count;
}

std::string as_text(const LeagueStanding &s, int count) {
    std::string out = "League " + std::string(s.league) + ", " + day_of(s) + "\n";
    out += "Rank  Board     " + padded("Player name", 31) + "    Net worth\n";
    for (size_t i = 0; i < places_shown(s, count); i++) {
        const RankingPlace &p = s.places[i];
        // The name is converted before it is padded, so the 31 columns are measured on what is
        // printed. The widths match the heading: 4 + 2 + 8 + 2 puts the name at column 16, under
        // "Player name".
        out += printed("%4d  %-8s  ", (int)p.rank, p.tag) + padded(text_utf8(name_of(p.name)), 31) +
               printed("  %11ld\n", (long)p.net_worth);
    }
    // Without unverified players the listing ends here, with no empty heading.
    if (s.unverified.empty())
        return out;
    out += "\nUnverified\nBoard     " + padded("Player name", 31) + "  Reason\n";
    for (const RankingUnverified &u : s.unverified) {
        std::string entry = entry_of(u);
        out += printed("%-8s  ", u.tag) + padded(text_utf8(name_of(u.name)), 31) + "  " + u.reason +
               (entry.empty() ? "" : " (" + entry + ")") + "\n";
    }
    return out;
}

std::string as_ansi(const LeagueStanding &s, int count) {
    std::string out = ansi_head("LEAGUE TOP " + std::to_string(count));
    out += ESC "[0;36m     " + text_ansi(s.league) + ", " + day_of(s) + "\r\n\r\n";
    out += ESC "[1;37m     Rank  Board     Player Name                         Net Worth\r\n";
    out += ansi_rule();
    for (size_t i = 0; i < places_shown(s, count); i++) {
        const RankingPlace &p = s.places[i];
        std::string name = text_ansi(name_of(p.name));
        // resize cuts as well as pads, so the field is exactly 31 bytes and the net worth column
        // stays in line.
        name.resize(31, ' ');
        out += printed(ESC "[0;36m     %4d  " ESC "[0;33m%-8s  ", (int)p.rank, p.tag) +
               ESC "[1;37m" + name + printed(ESC "[1;32m  %11ld", (long)p.net_worth) + "\r\n";
    }
    out += ansi_rule();
    if (!s.unverified.empty()) {
        out += "\r\n" ESC "[1;31m     Unverified\r\n";
        for (const RankingUnverified &u : s.unverified) {
            std::string name = text_ansi(name_of(u.name));
            name.resize(31, ' ');
            // The reason goes on lines of its own. Its indent of 15 is 5 blanks, 8 for the tag and
            // 2 more, which puts it right under the name.
            out += printed(ESC "[0;33m     %-8s  ", u.tag) + ESC "[1;37m" + name + ESC "[0;36m  " +
                   entry_of(u) + "\r\n" ESC "[0;37m" + wrapped(u.reason, 15, 79);
        }
    }
    // Resets the colours, so that the last one does not carry on into what the terminal shows
    // next.
    return out + ESC "[0m";
}

std::string as_json(const LeagueStanding &s, int count) {
    char made[32];
    time_t at = (time_t)s.made;
    struct tm utc;
    // UTC, because the format below ends in a literal Z. A made of 0 gives 1970-01-01T00:00:00Z,
    // which is 20 characters and a NUL in the 32 bytes.
    gmtime_r(&at, &utc);
    strftime(made, sizeof made, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string out =
        "{\"schema_version\": " + std::to_string(LEAGUE_TOP_SCHEMA_VERSION) +
        ", \"league\": " + text_json(s.league) +
        printed(", \"season\": %d, \"day\": %d, \"date\": ", (int)s.season, (int)s.day) +
        text_json(field_text(s.date, DATE_SIZE)) + ", \"generated\": \"" + made + "\", \"top\": [";
    for (size_t i = 0; i < places_shown(s, count); i++) {
        const RankingPlace &p = s.places[i];
        // The comma goes before each item but the first, since JSON allows none after the last.
        out += (i ? ",\n  " : "\n  ") + printed("{\"rank\": %d, \"board\": ", (int)p.rank) +
               text_json(p.tag) + ", \"name\": " + text_json(name_of(p.name)) +
               printed(", \"net_worth\": %ld}", (long)p.net_worth);
    }
    // An empty list closes on the same line as "[]"; otherwise the bracket gets a line of its own.
    out += places_shown(s, count) ? "\n], \"unverified\": [" : "], \"unverified\": [";
    for (size_t i = 0; i < s.unverified.size(); i++) {
        const RankingUnverified &u = s.unverified[i];
        // std::string is needed here because two string literals cannot be joined with +. In the
        // places loop, printed gives a string already.
        out += (i ? ",\n  " : "\n  ") + std::string("{\"board\": ") + text_json(u.tag) +
               ", \"name\": " + text_json(name_of(u.name)) +
               ", \"reason\": " + text_json(u.reason) +
               printed(", \"serial\": %lld}", (long long)u.serial);
    }
    return out + (s.unverified.empty() ? "]}\n" : "\n]}\n");
}

std::string as_html(const LeagueStanding &s, int count) {
    std::string out =
        html_head("League " + std::string(s.league) + ": top " + std::to_string(count),
                  "<p class=\"facts\">" + text_html(day_of(s)) + "</p>\n");
    // The rows start straight after html_head, so its output has to leave a table open for them.
    out += "<tr><th>Rank</th><th>Board</th><th>Player</th><th>Net worth</th></tr>\n";
    for (size_t i = 0; i < places_shown(s, count); i++) {
        const RankingPlace &p = s.places[i];
        out += printed("<tr><td class=\"number\">%d</td><td>", (int)p.rank) + text_html(p.tag) +
               "</td><td>" + text_html(name_of(p.name)) +
               printed("</td><td class=\"number\">%ld</td></tr>\n", (long)p.net_worth);
    }
    if (!s.unverified.empty()) {
        // Closes the table of places and opens a second one, so one table is open at the end with
        // or without this part and the same HTML_TAIL fits both.
        out += "</table>\n<h2>Unverified</h2>\n<table>\n"
               "<tr><th>Board</th><th>Player</th><th>Reason</th><th>Entry</th></tr>\n";
        for (const RankingUnverified &u : s.unverified)
            out += "<tr><td>" + text_html(u.tag) + "</td><td>" + text_html(name_of(u.name)) +
                   "</td><td>" + text_html(u.reason) + "</td><td class=\"number\">" +
                   (u.serial > 0 ? std::to_string(u.serial) : "") + "</td></tr>\n";
    }
    return out + HTML_TAIL;
}

}   // namespace

std::string league_top_format(const LeagueStanding &standing, int count, int format) {
    switch (format) {
    case FORMAT_ANSI:
        return as_ansi(standing, count);
    case FORMAT_JSON:
        return as_json(standing, count);
    case FORMAT_HTML:
        return as_html(standing, count);
    // Any value other than the three above gives plain text; an unknown format is not an error.
    default:
        return as_text(standing, count);
    }
}
