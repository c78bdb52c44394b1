// marketctl league top: the league's ranking as it stands now, replayed afresh from the
// coordinator's folder under league.lck, so no publish or intake changes it meanwhile.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "marketctl/league_coordinator.h"
#include "marketctl/league_standing.h"
#include "marketctl/league_top_format.h"

int coordinator_top(int count, int format) {
    std::string error;
    int lock = coordinator_lock(&error);
    if (lock < 0) {
        fprintf(stderr, "marketctl: league top: %s\n", error.c_str());
        return 1;
    }
    Roster roster;
    LeaguePublicKey coordinator;
    std::vector<KeptDay> days;
    static LeagueStanding standing;
    int rc = 1;
    if (coordinator_open_for_reading("top", &roster, &coordinator) != 0) {
        // said
    } else if (kept_days_list(&days, &error) != 0 ||
               league_standing_make(roster, &coordinator, days, &standing, &error) != 0) {
        fprintf(stderr, "marketctl: league top: %s\n", error.c_str());
    } else {
        fputs(league_top_format(standing, count, format).c_str(), stdout);
        rc = 0;
    }
    close(lock);
    return rc;
}
