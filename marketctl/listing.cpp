/*
 * Builds the text of two player listings, a ranking by net worth and a full player list, each as
 * ANSI screen, JSON, HTML or plain text. The ranking is made in two steps: one function reads the
 * player file and picks the places, another turns the finished places into a whole document. The
 * full list is made in pieces instead: a head, one line per player and a tail, joined by the
 * caller in that order and with one format throughout. Player text is escaped for its format as
 * each row is built.
 */
#include "marketctl/listing.h"

#include <cstdio>
#include <cstring>

#include "common/player_block.h"
#include "marketctl/commands.h"
#include "marketctl/data_files.h"
#include "marketctl/listing_facts.h"
#include "marketctl/listing_parts.h"
#include "marketctl/text_escape.h"
#include "marketctl/top_places.h"

// A macro rather than a constant, so that it joins the string literals beside it, the formats
// given to printed() among them.
#define ESC "\x1b"

// Ranks in one pass over the raw records, decoding just the net worth, then reads in full only the
// records that won a place. Returns the stream's final state; unless that is DATA_FILE_WHOLE,
// *ranked is empty. The working objects are static, so two calls must not overlap.
int rank_players(int count, std::vector<RankedPlayer> *ranked) {
    static PlayerStream stream;
    static TopPlaces places;
    static Player record;
    ranked->clear();
    if (player_stream_open(&stream) != DATA_FILE_WHOLE)
        return stream.state;
    top_places_start(&places, count);
    const unsigned char *bytes = nullptr;
    int run = 0;
    int64_t first = 0;
    // Records come in runs: in a run whose first is 100, i = 2 is the bytes at 2 *
    // PLAYER_FILE_SIZE and is offered as record 102.
    while (player_stream_next(&stream, &bytes, &run, &first))
        for (int i = 0; i < run; i++)
            top_places_offer(&places, player_bytes_net_worth(bytes + (size_t)i * PLAYER_FILE_SIZE),
                             first + i);
    // The loop above also ends when reading fails, so the state is tested before the places are
    // used.
    if (stream.state == DATA_FILE_WHOLE)
        for (const TopPlace &place : top_places_ranked(places)) {
            if (player_stream_record(&stream, place.record, &record) != 0) {
                // One winner that can't be read spoils the whole ranking: the places already added
                // are cleared below.
                stream.state = DATA_FILE_UNREADABLE;
                break;
            }
            ranked->emplace_back();
            std::memcpy(ranked->back().name, record.name, NAME_SIZE);
            ranked->back().net_worth = record.net_worth;
        }
    player_stream_close(&stream);
    if (stream.state != DATA_FILE_WHOLE)
        ranked->clear();
    return stream.state;
}

namespace {

std::string name_of(const char *name) {
    return field_text(name, NAME_SIZE);
}

std::string date_of(const char *field) {
    return field_text(field, DATE_SIZE);
}

}   // namespace

// `count` goes only into the titles; the rows come from `ranked`, which may be shorter. Ranks are
// positions, so players with equal net worth get different numbers.
std::string format_top(const std::vector<RankedPlayer> &ranked, int count, int format,
                       const ListingFacts &facts) {
    std::string title = "Top " + std::to_string(count) + " tycoons";
    std::string out;
    switch (format) {
    case FORMAT_ANSI:
        out = ansi_head("TOP " + std::to_string(count) + " TYCOONS");
        out += ESC "[1;37m     Rank   Player Name                          Net Worth\r\n";
        out += ansi_rule();
        for (size_t i = 0; i < ranked.size(); i++) {
            const RankedPlayer &p = ranked[i];
            std::string name = text_ansi(name_of(p.name));
            // Pads or cuts to 31 bytes, so the net worth keeps its column: 12 before the name, 31,
            // then 2 + 13 make 58.
            name.resize(31, ' ');
            out += printed(ESC "[0;36m     %4zu   ", i + 1) + ESC "[1;37m" + name +
                   printed(ESC "[1;32m  %13ld", (long)p.net_worth) + "\r\n";
        }
        out += ansi_rule() + ESC "[0m";
        break;
    case FORMAT_JSON:
        // No comma is added after the facts, so their text must bring its own.
        out = "{" + listing_facts_json(facts) + "\"ranking\": [";
        for (size_t i = 0; i < ranked.size(); i++) {
            const RankedPlayer &p = ranked[i];
            out += i ? ",\n  " : "\n  ";
            out += printed("{\"rank\": %zu, \"name\": ", i + 1) + text_json(name_of(p.name)) +
                   printed(", \"net_worth\": %ld}", (long)p.net_worth);
        }
        out += ranked.empty() ? "]}\n" : "\n]}\n";
        break;
    case FORMAT_HTML:
        out = html_head(title, listing_facts_html(facts));
        out += "<tr><th>Rank</th><th>Player</th><th>Net worth</th></tr>\n";
        for (size_t i = 0; i < ranked.size(); i++) {
            const RankedPlayer &p = ranked[i];
            out += printed("<tr><td class=\"number\">%zu</td><td>", i + 1) +
                   text_html(name_of(p.name)) +
                   printed("</td><td class=\"number\">%ld</td></tr>\n", (long)p.net_worth);
        }
        out += HTML_TAIL;
        break;
    default:
        out = "Rank  " + padded("Player name", 31) + "    Net worth\n";
        for (size_t i = 0; i < ranked.size(); i++) {
            const RankedPlayer &p = ranked[i];
            out += printed("%4zu  ", i + 1) + padded(text_utf8(name_of(p.name)), 31) +
                   printed("  %11ld\n", (long)p.net_worth);
        }
        break;
    }
    return out;
}

// Leaves the JSON array or the HTML table open; players_tail closes it.
std::string players_head(int format, const ListingFacts &facts) {
    switch (format) {
    case FORMAT_ANSI:
        // clang-format off
        return ansi_head("PLAYERS") + ESC "[1;37m"
               "  Player Name                      Last Played         Cash      Net Worth\r\n" +
               ansi_rule();
        // clang-format on
    case FORMAT_JSON:
        return "{" + listing_facts_json(facts) + "\"players\": [";
    case FORMAT_HTML:
        return html_head("Players", listing_facts_html(facts)) +
               "<tr><th>Player</th><th>Last played</th><th>Last traded</th><th>Cash</th>"
               "<th>Net worth</th></tr>\n";
    default:
        return padded("Player name", 31) + "  Last played  Last traded  Calls  Mode         Cash"
                                           "    Net worth\n";
    }
}

// `index` serves only the JSON separator and must be 0 for the first line written, even if earlier
// records were skipped.
std::string players_line(const Player &p, int64_t index, int format) {
    switch (format) {
    case FORMAT_ANSI: {
        std::string name = text_ansi(name_of(p.name));
        name.resize(31, ' ');
        std::string date = text_ansi(date_of(p.last_played));
        // A date such as "Jan 27 2027" fills the 11 bytes exactly; an empty one becomes spaces.
        date.resize(11, ' ');
        return ESC "[1;37m  " + name + ESC "[0;36m  " + date +
               printed(ESC "[0;32m  %11ld" ESC "[1;32m  %13ld", (long)p.cash, (long)p.net_worth) +
               "\r\n";
    }
    case FORMAT_JSON:
        // The std::string is needed: without it, two character pointers would be added, which
        // doesn't compile.
        return (index ? ",\n  " : "\n  ") + std::string("{\"name\": ") +
               text_json(name_of(p.name)) +
               ", \"last_played\": " + text_json(date_of(p.last_played)) +
               ", \"last_traded\": " + text_json(date_of(p.last_traded)) +
               printed(", \"calls_today\": %d, \"graphics_mode\": %d, \"cash\": %ld, "
                       "\"net_worth\": %ld}",
                       p.calls_today, p.graphics_mode, (long)p.cash, (long)p.net_worth);
    case FORMAT_HTML:
        return "<tr><td>" + text_html(name_of(p.name)) + "</td><td>" +
               text_html(date_of(p.last_played)) + "</td><td>" + text_html(date_of(p.last_traded)) +
               printed("</td><td class=\"number\">%ld</td><td class=\"number\">%ld</td></tr>\n",
                       (long)p.cash, (long)p.net_worth);
    default:
        return padded(text_utf8(name_of(p.name)), 31) + "  " +
               padded(text_utf8(date_of(p.last_played)), 11) + "  " +
               padded(text_utf8(date_of(p.last_traded)), 11) +
               printed("  %5d  %4d  %11ld  %11ld\n", p.calls_today, p.graphics_mode, (long)p.cash,
                       (long)p.net_worth);
    }
}

// `count` is the number of lines written; only JSON looks at it, and zero closes the array on the
// head's own line.
std::string players_tail(int64_t count, int format) {
    switch (format) {
    case FORMAT_ANSI:
        return ansi_rule() + ESC "[0m";
    case FORMAT_JSON:
        return count == 0 ? "]}\n" : "\n]}\n";
    case FORMAT_HTML:
        return HTML_TAIL;
    default:
        return "";
    }
}
