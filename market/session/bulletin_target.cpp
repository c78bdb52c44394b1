#include "market/session/bulletin_target.h"

#include <sys/stat.h>

#include "common/game_files.h"
#include "door/opendoor.h"

int bulletin_target_allowed(const char *path) {
    const char *page_log = od_control.page_log_path;
    struct stat target;
    if (stat(path, &target) == 0)
        return !game_file_is(&target, GAME_FILES_ALL, page_log) &&
               !game_file_named(path, GAME_FILES_ALL, page_log);
    struct stat link;
    if (lstat(path, &link) == 0)
        return 0;   // a symbolic link to nothing: writing would create whatever it names
    return !game_file_named(path, GAME_FILES_ALL, page_log);
}
