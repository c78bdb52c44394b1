/*
 * Writes the market as one JSON document: the listing facts first, then every company with the
 * kinds of security it has. Price lists keep the stored order, today first, so "price" equals the
 * first entry of "prices".
 */
#include "marketctl/scoreboard_texts.h"
#include "marketctl/text_escape.h"

const char *const SCOREBOARD_KIND_NAMES[KIND_COUNT] = {"options", "common", "preferred", "bonds"};

namespace {
const char *const TYPE_NAMES[] = {"speculative", "mutual fund", "blue chip"};

std::string kind_json(const Company &c, int k) {
    std::string out = std::string("{\"kind\": \"") + SCOREBOARD_KIND_NAMES[k] +
                      "\", \"price\": " + std::to_string(c.price[k][0]) +
                      ", \"available\": " + std::to_string(c.available[k]) + ", \"prices\": [";
    for (int d = 0; d < PRICE_DAYS; d++)
        out += (d ? ", " : "") + std::to_string(c.price[k][d]);
    return out + "]}";
}

}   // namespace

std::string scoreboard_market_json(const Scoreboard &board) {
    std::string out = "{" + listing_facts_json(board.facts) + "\"companies\": [";
    for (int i = 0; i < COMPANY_COUNT; i++) {
        const Company &c = board.market.companies[i];
        // A stored type outside the table gives null instead of an index past TYPE_NAMES.
        int type = c.company_type;
        out += std::string(i ? ",\n  " : "\n  ") +
               "{\"symbol\": " + text_json(field_text(c.symbol, SYMBOL_SIZE)) +
               ", \"name\": " + text_json(field_text(c.name, NAME_SIZE)) + ", \"type\": " +
               (type >= SPECULATIVE && type <= BLUE_CHIP
                    ? std::string("\"") + TYPE_NAMES[type] + "\""
                    : std::string("null")) +
               ", \"securities\": [";
        // Kinds with a total of 0 are skipped, so this flag, not k, decides the comma. Still true
        // after the loop, it closes an empty array.
        bool first = true;
        for (int k = 0; k < KIND_COUNT; k++)
            if (c.total[k] != 0) {
                out += (first ? "\n    " : ",\n    ") + kind_json(c, k);
                first = false;
            }
        out += first ? "]}" : "\n  ]}";
    }
    return out + "\n]}\n";
}
