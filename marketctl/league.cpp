// marketctl league: the sysop's side of a league. keygen NAME, a key pair in NAME.key
// (secret, 0600) and NAME.pub in the working directory; the coordinator's commands
// (league_coordinator.h) and a board's (league_board.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/league/league_keys.h"
#include "marketctl/commands.h"
#include "marketctl/league_coordinator.h"
#include "marketctl/league_board.h"
#include "marketctl/league_intake.h"

namespace {

// Meant for a failed rc only; anything but LEAGUE_KEY_EXISTS is told as a failed write.
const char *key_failure(int rc) {
    return rc == LEAGUE_KEY_EXISTS ? "already exists" : "could not be written";
}

int keygen(const std::string &name) {
    std::string secret_path = name + ".key", public_path = name + ".pub";
    struct stat status;
    // Both paths are tested before either file is made, so an old half of a pair is never joined
    // by a new one. lstat also counts a symbolic link that leads nowhere as existing.
    for (const std::string *path : {&secret_path, &public_path})
        if (lstat(path->c_str(), &status) == 0) {
            fprintf(stderr, "marketctl: %s already exists: nothing written\n", path->c_str());
            return 1;
        }
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
    if (league_make_keys(&public_key, &secret_key) != LEAGUE_KEY_OK) {
        fprintf(stderr, "marketctl: no key pair could be made: the crypto library did not start\n");
        return 1;
    }
    // Two characters for each byte of the id, and one for the terminator.
    char id[2 * LEAGUE_KEY_ID_SIZE + 1];
    league_key_id_text(&public_key, id);
    std::string secret_comment = "league secret key " + name + ", id " + id + ": keep it here";
    std::string public_comment = "league public key " + name + ", id " + id;
    // The secret key is written first; if this fails, no public key has been left behind that has
    // no secret half.
    int rc = league_write_secret_key(secret_path.c_str(), &secret_key, secret_comment.c_str());
    // Wiped before the result is looked at, so that the failure path and the success path both
    // leave no copy in memory.
    league_forget_secret_key(&secret_key);
    if (rc != LEAGUE_KEY_OK) {
        fprintf(stderr, "marketctl: %s %s: nothing written\n", secret_path.c_str(),
                key_failure(rc));
        return 1;
    }
    rc = league_write_public_key(public_path.c_str(), &public_key, public_comment.c_str());
    if (rc != LEAGUE_KEY_OK) {
        unlink(secret_path
                   .c_str());   // made just now: a secret key without its public half is of no use
        fprintf(stderr, "marketctl: %s %s: nothing written\n", public_path.c_str(),
                key_failure(rc));
        return 1;
    }
    printf("%s: the secret key (mode 0600): it stays on this machine, never sent\n"
           "%s: the public key, id %s: for the league's other members\n",
           secret_path.c_str(), public_path.c_str(), id);
    return 0;
}

// The league's market moves with rand(), seeded once per run from the system's random
// source, so no two coordinators (nor two runs) draw the same days.
int publish(const CtlOptions &options) {
    unsigned seed = 0;
    // A short count is refused as well as an error, since the seed would then be only partly
    // filled.
    if (getrandom(&seed, sizeof seed, 0) != (ssize_t)sizeof seed) {
        fprintf(stderr,
                "marketctl: league publish: the system's random source failed: %s: "
                "nothing published\n",
                strerror(errno));
        return 1;
    }
    return coordinator_publish(options.league_date, options.new_season, seed);
}

// status and check serve the coordinator's folder (roster.cfg).
int for_the_role(const CtlOptions &options) {
    struct stat status;
    // The roster's presence is what makes this folder a coordinator's. ctl_league has already
    // looked for league.cfg, so reaching the message below means that neither was found.
    if (lstat(ROSTER_FILE, &status) == 0)
        return options.league_command == "status" ? coordinator_status() : coordinator_check();
    fprintf(stderr, "marketctl: league %s: no league.cfg (a board) or %s (a coordinator) here\n",
            options.league_command.c_str(), ROSTER_FILE);
    return 1;
}

}   // namespace

// Returns the exit status: 2 for an unknown command, otherwise whatever the command returns. The
// arguments are indexed without a look at their number, so the option parser must have supplied
// one for init and three for add.
int ctl_league(const CtlOptions &options) {
    if (options.league_command == "keygen")
        return keygen(options.key_name);
    if (options.league_command == "init")
        return coordinator_init(options.league_args[0], options.league_key, options.league_season);
    if (options.league_command == "add")
        return coordinator_add(options.league_args[0], options.league_args[1],
                               options.league_args[2]);
    if (options.league_command == "publish")
        return publish(options);
    if (options.league_command == "intake")
        return coordinator_intake();
    if (options.league_command == "top")
        return coordinator_top(options.count, options.format);
    if (options.league_command == "join")
        return league_board_join(options);
    if (options.league_command == "import")
        return league_board_import(options);
    // league.cfg is tried before the roster, so a folder that has both answers status and check as
    // a board. These two tests must stay ahead of the call to for_the_role.
    if (options.league_command == "status" && access("league.cfg", F_OK) == 0)
        return league_board_status(options);
    if (options.league_command == "check" && access("league.cfg", F_OK) == 0)
        return league_board_check(options);
    if (options.league_command == "status" || options.league_command == "check")
        return for_the_role(options);
    fprintf(stderr, "marketctl: unknown league command '%s'\n", options.league_command.c_str());
    return 2;
}
