/*
 * Brings a player record up to date by passing over the league's day files twice. The first pass
 * decodes each file only to learn its date and keeps the names that fall inside the caller's
 * window; these are sorted, and the second pass decodes them again and gives them to the record.
 * Keeping just a date and a name per day means one decoded market is held at a time. The passes
 * share file-level and static buffers, so two calls must not overlap.
 */
#include "common/league/league_replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>

#include "common/dates.h"
#include "common/league/league_config.h"
#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "common/league/league_files.h"
#include "common/league/league_import.h"
#include "common/player_update.h"

namespace {

constexpr int MAX_REPLAYED = 400;   // days one session can have missed, far beyond a season

struct Found {
    int day_number;   // of the day's date
    char name[256];
};

Found found[MAX_REPLAYED];
unsigned char bytes[LEAGUE_FILE_LIMIT + 1];

// The day in league/days/name, checked; true when sound.
bool read_day(const char *name, const LeaguePublicKey *key, const char *league, LeagueDay *day) {
    char path[512];
    snprintf(path, sizeof path, "%s/%s", LEAGUE_DAYS_DIR, name);
    int64_t size = 0;
    return league_file_get(path, bytes, &size) == 0 &&
           league_day_decode(bytes, (size_t)size, key, league, day) == LEAGUE_DAY_OK;
}

}   // namespace

int league_replay_days(Player *player, const char *from, const char *to) {
    static LeagueConfig config;
    static LeagueDay day;
    char error[LEAGUE_CONFIG_ERROR_SIZE];
    LeaguePublicKey key;
    if (league_config_read(&config, error) != LEAGUE_CONFIG_OK ||
        league_read_public_key(config.coordinator, &key) != LEAGUE_KEY_OK)
        return 0;
    int after = date_day_number(from), until = date_day_number(to);
    DIR *dir = opendir(LEAGUE_DAYS_DIR);
    if (dir == nullptr)
        return 0;
    int count = 0;
    while (struct dirent *e = readdir(dir)) {
        int32_t season = 0, number = 0;
        // The length test comes before the name is stored, so the copy into found is never cut and
        // the second pass can open the same file.
        if (count == MAX_REPLAYED || strlen(e->d_name) >= sizeof found[0].name ||
            league_day_name_parse(e->d_name, &season, &number) != 0 ||
            !read_day(e->d_name, &key, config.league, &day))
            continue;
        int when = date_day_number(day.date);
        // The window excludes its start: from Jan 03 to Jan 05 takes the 4th and 5th, as the
        // record already stands at the 3rd.
        if (when <= after || when > until)
            continue;
        found[count].day_number = when;
        snprintf(found[count].name, sizeof found[count].name, "%s", e->d_name);
        count++;
    }
    closedir(dir);
    // readdir promises no order, but each update needs the date before it. Sorting also puts equal
    // dates side by side for the duplicate test below.
    std::sort(found, found + count,
              [](const Found &a, const Found &b) { return a.day_number < b.day_number; });
    char previous[DATE_SIZE];
    snprintf(previous, sizeof previous, "%s", from);
    int given = 0;
    for (int i = 0; i < count; i++) {
        if (i > 0 && found[i].day_number == found[i - 1].day_number)
            continue;   // one day's copy under two names: given once
        // A file can change or vanish between the passes. A day that fails here leaves previous
        // alone, so the next update runs from the last day really given.
        if (!read_day(found[i].name, &key, config.league, &day))
            continue;
        update_player_record(player, &day.market, day.date, previous);
        memcpy(previous, day.date, DATE_SIZE);
        given++;
    }
    return given;
}
