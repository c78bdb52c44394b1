#include "market/session/bulletin_target.h"

#include <cstring>
#include <sys/stat.h>

#include "common/market_file.h"
#include "door/opendoor.h"

// The game's files in its working directory that a bulletin must never replace.
static const char *const GAME_FILES[] = {
    "market.dat", "market.plr", "market.tmp", "market.tim", "market.cfg", "market.err",
    "market.log", "market.log.1", "market.jnl", "market.lck", "market.use",
};

static int same_file(const struct stat *a, const struct stat *b) {
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// Whether the existing file is one of the game's own.
static int is_game_file(const struct stat *target) {
    struct stat status;
    for (const char *name : GAME_FILES)
        if (stat(name, &status) == 0 && same_file(&status, target))
            return 1;
    const char *page_log = od_control.page_log_path;
    return page_log[0] != '\0' && stat(page_log, &status) == 0 && same_file(&status, target);
}

// Whether a name not yet there would be one of the game's files: its directory is the game
// directory and its last part is a game file's name.
static int is_game_name(const char *path) {
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    char directory[1024];
    if (slash == nullptr) {
        std::strcpy(directory, ".");
    } else {
        size_t length = (size_t)(slash - path);
        if (length >= sizeof directory)
            return 0;   // no such directory can be the game's
        std::memcpy(directory, path, length);
        directory[length] = '\0';
        if (length == 0)
            std::strcpy(directory, "/");
    }
    struct stat here, there;
    if (stat(".", &here) != 0 || stat(directory, &there) != 0 || !same_file(&here, &there))
        return 0;
    for (const char *game_name : GAME_FILES)
        if (std::strcmp(name, game_name) == 0)
            return 1;
    if (is_market_save_temporary(name))
        return 1;
    const char *page_log = od_control.page_log_path;
    const char *page_slash = std::strrchr(page_log, '/');
    return page_log[0] != '\0' && page_slash == nullptr && std::strcmp(name, page_log) == 0;
}

int bulletin_target_allowed(const char *path) {
    struct stat target;
    if (stat(path, &target) == 0)
        return !is_game_file(&target) && !is_game_name(path);
    struct stat link;
    if (lstat(path, &link) == 0)
        return 0;   // a symbolic link to nothing: writing would create whatever it names
    return !is_game_name(path);
}
