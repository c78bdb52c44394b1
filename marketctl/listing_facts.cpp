/*
 * Gathers where and when a listing comes from and words it for JSON or HTML. listing_facts_read
 * must run first: it fills one ListingFacts from the clock and two files in the working directory,
 * and the two formatters only read that struct. A file that cannot be used gives a fallback, not
 * an error.
 */
#include "marketctl/listing_facts.h"

#include <cstdio>
#include <cstring>

#include "marketctl/text_escape.h"

std::string listing_board_name() {
    FILE *file = fopen("market.cfg", "rbe");
    if (file == nullptr)
        return "BBS";
    char line[80];
    size_t have = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    // An empty file counts as nameless, but one that starts with a line end gives an empty name,
    // not BBS.
    if (have == 0)
        return "BBS";
    size_t length = 0;
    while (length < have && line[length] != '\r' && line[length] != '\n' && line[length] != '\0')
        length++;
    return std::string(line, length);
}

void listing_facts_read(ListingFacts *facts, MarketData *market) {
    facts->made = time(nullptr);
    facts->board = listing_board_name();
    facts->game_date.clear();
    if (market_data_read(market) == DATA_FILE_WHOLE && market->have == MARKET_FILE_SIZE)
        facts->game_date = field_text(market->image.last_update, DATE_SIZE);
}

std::string listing_facts_json(const ListingFacts &facts) {
    char made[32];
    struct tm utc;
    gmtime_r(&facts.made, &utc);
    strftime(made, sizeof made, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Ends in a comma and a blank, so the caller must add a key after it.
    return "\"schema_version\": " + std::to_string(LISTING_SCHEMA_VERSION) +
           ", \"board\": " + text_json(facts.board) + ", \"game_date\": " +
           (facts.game_date.empty() ? std::string("null") : text_json(facts.game_date)) +
           ", \"generated\": \"" + made + "\", ";
}

std::string listing_facts_html(const ListingFacts &facts) {
    std::string out = "<p class=\"facts\"><span class=\"board\">" + text_html(facts.board) +
                      "</span>";
    if (!facts.game_date.empty())
        out += ", game date <span class=\"date\">" + text_html(facts.game_date) + "</span>";
    return out + "</p>\n";
}
