// Throw-away folders and files for tests: under $TMPDIR when it is set, else under /tmp.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

// $TMPDIR, or /tmp when it is unset or empty.
inline std::string test_temp_base() {
    const char *tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A fresh, empty folder "<base>/<prefix>XXXXXX" (base: test_temp_base() when null or empty).
// Its path, or "" when it could not be made.
inline std::string make_test_dir(const char *prefix, const char *base = nullptr) {
    std::string path = (base != nullptr && *base != '\0' ? std::string(base) : test_temp_base()) +
                       "/" + prefix + "XXXXXX";
    return mkdtemp(&path[0]) != nullptr ? path : std::string();
}

// A fresh, empty file "<test_temp_base()>/<prefix>XXXXXX", open for reading and writing on
// *fd. Its path, or "" with *fd -1 when it could not be made.
inline std::string make_test_file(const char *prefix, int *fd) {
    std::string path = test_temp_base() + "/" + prefix + "XXXXXX";
    *fd = mkstemp(&path[0]);
    return *fd >= 0 ? path : std::string();
}
