/*
 * Builds the one-line league standing of a player. The file-reading entry point loads the
 * configuration, the key and the kept ranking, gives up at the first that fails, and hands the
 * ranking to the function that finds the name and formats the line.
 */
#include "common/league/league_standing.h"

#include <cstdio>
#include <cstring>

#include "common/league/league_config.h"
#include "common/league/league_keys.h"
#include "common/league/league_ranking_take.h"
#include "common/names_equal.h"

namespace {

// "st", "nd", "rd" or "th" after a rank: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st.
const char *ordinal_ending(int32_t rank) {
    // The teens must be tested before the last digit: 111 % 100 is 11 and gives "th", while 101 %
    // 100 is 1 and goes on to the switch for "st".
    if (rank % 100 >= 11 && rank % 100 <= 13)
        return "th";
    switch (rank % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

}   // namespace

int league_standing_of(const LeagueRanking *ranking, const char *name, int width, char *line,
                       size_t size) {
    char stored[NAME_SIZE];
    // Cuts the name to what a stored name field can hold, so an overlong argument is compared in
    // its stored length.
    snprintf(stored, sizeof stored, "%.*s", NAME_SIZE - 1, name);
    for (const RankingPlace &p : ranking->board_players) {
        char listed[NAME_SIZE];
        memcpy(listed, p.name, NAME_SIZE);
        if (!names_equal(listed, stored))
            continue;
        int length = snprintf(line, size, "League standing: %d%s of %d in %s (day %d).",
                              (int)p.rank, ordinal_ending(p.rank), (int)ranking->verified_count,
                              ranking->league, (int)ranking->day);
        // snprintf returns the length the whole text needs even when size cut it short, so this
        // test also holds for a truncated line. The shorter form is not measured again.
        if (length > width)
            snprintf(line, size, "League standing: %d%s of %d (day %d).", (int)p.rank,
                     ordinal_ending(p.rank), (int)ranking->verified_count, (int)ranking->day);
        return 1;
    }
    return 0;
}

int league_standing_line(const char *name, int width, char *line, size_t size) {
    static LeagueConfig config;
    static LeagueRanking ranking;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    LeaguePublicKey key;
    // The tests run left to right and depend on it: config.coordinator is filled by the first, and
    // the key by the one before the ranking call.
    if (league_config_read(&config, error) != LEAGUE_CONFIG_OK || !config.standing ||
        league_read_public_key(config.coordinator, &key) != LEAGUE_KEY_OK ||
        league_ranking_kept(&config, &key, &ranking) != 0)
        return 0;
    return league_standing_of(&ranking, name, width, line, size);
}
