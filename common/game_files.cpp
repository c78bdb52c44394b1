/*
 * Decides whether a file or a path is one of the game's own, so that other output can be kept off
 * it. Both public tests take their candidates from game_paths, whose fixed names are relative to
 * the working directory. game_file_is compares device and inode and needs an existing file;
 * game_file_named compares the directory's identity and the last name, so it also answers for a
 * file not created yet.
 */
#include "common/game_files.h"

#include <cstring>

#include "common/market_file.h"
#include "doorlog/door_log.h"

namespace {

const char *const DATA_FILES[] = {
    "market.dat", "market.plr", "market.tmp", "market.tim", "market.cfg",
    "market.err", "market.jnl", "market.lck", "market.use", "market.lgd",
};
const char *const DOOR_LOG_FILES[] = {"market.log", "market.log.1"};

// The largest set is 10 data files, 2 fixed log names, 2 paths from door_log_paths and the
// caller's extra one, 15 in all. Check this sum again when adding names.
constexpr int GAME_PATHS_MAX = 16;

// The paths of the set's files, `also` last; returns their count.
int game_paths(int set, const char *also, const char *paths[GAME_PATHS_MAX]) {
    int count = 0;
    for (const char *name : DATA_FILES)
        paths[count++] = name;
    if (set == GAME_FILES_ALL) {
        for (const char *name : DOOR_LOG_FILES)
            paths[count++] = name;
        const char *current = "", *older = "";
        door_log_paths(&current, &older);
        if (current[0] != '\0') {
            paths[count++] = current;
            paths[count++] = older;
        }
    }
    if (also != nullptr && also[0] != '\0')
        paths[count++] = also;
    return count;
}

// Inode numbers are unique only within one device, so both fields must agree.
int same_file(const struct stat *a, const struct stat *b) {
    return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

// The status of path's directory ("." for a bare name) and its last name; 0 when the
// directory cannot be looked at.
int directory_of(const char *path, struct stat *directory, const char **name) {
    // "a/b" splits into directory "a" and name "b", "/b" into "/" and "b", and a bare "b" into "."
    // and "b".
    const char *slash = std::strrchr(path, '/');
    *name = slash ? slash + 1 : path;
    char part[1024];
    if (slash == nullptr) {
        std::strcpy(part, ".");
    } else if (slash == path) {
        std::strcpy(part, "/");
    } else {
        size_t length = (size_t)(slash - path);
        if (length >= sizeof part)
            return 0;   // no such directory can be the game's
        std::memcpy(part, path, length);
        part[length] = '\0';
    }
    return stat(part, directory) == 0;
}

}   // namespace

int game_file_is(const struct stat *target, int set, const char *also) {
    const char *paths[GAME_PATHS_MAX];
    int count = game_paths(set, also, paths);
    struct stat status;
    for (int i = 0; i < count; i++)
        if (stat(paths[i], &status) == 0 && same_file(&status, target))
            return 1;
    return 0;
}

int game_file_named(const char *path, int set, const char *also) {
    struct stat directory, here, other;
    const char *name = nullptr, *other_name = nullptr;
    if (!directory_of(path, &directory, &name))
        return 0;
    // Save temporaries are not in the list, so they are recognised by name, and only in the
    // working directory.
    if (is_market_save_temporary(name) && stat(".", &here) == 0 && same_file(&here, &directory))
        return 1;
    const char *paths[GAME_PATHS_MAX];
    int count = game_paths(set, also, paths);
    for (int i = 0; i < count; i++)
        if (directory_of(paths[i], &other, &other_name) && std::strcmp(name, other_name) == 0 &&
            same_file(&other, &directory))
            return 1;
    return 0;
}

int game_file_refused_for_log(const struct stat *status, const char *path) {
    if (status != nullptr)
        return game_file_is(status, GAME_FILES_BUT_DOOR_LOG, nullptr);
    // Without a status there is no inode to compare, so the name has to decide.
    return game_file_named(path, GAME_FILES_BUT_DOOR_LOG, nullptr);
}
