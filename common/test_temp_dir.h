// Throw-away folders and files for tests: under $TMPDIR when it is set, else under /tmp.
#pragma once

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// Writes text to the file at path, its modification time age_seconds in the past. 0, or -1
// when it could not be written whole.
inline int write_test_file(const std::string &path, const std::string &text, int age_seconds = 0) {
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return -1;
    int rc = fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : -1;
    if (fclose(f) != 0)
        rc = -1;
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age_seconds;
    times[1] = times[0];
    if (utimes(path.c_str(), times) != 0)
        rc = -1;
    return rc;
}
