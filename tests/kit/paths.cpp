/*
 * Finds the programs under test and handles their scratch files. The program paths hang on one
 * build directory, looked up anew at each call, so a change of the environment takes effect at
 * once. TempDir makes its directory when constructed and hands it to remove_tree when destroyed,
 * unless told to keep it.
 */
#include "tests/kit/paths.h"

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <ftw.h>
#include <unistd.h>

#include "common/test_temp_dir.h"

namespace kit {

namespace {

// "/b/tests" gives "/b", "/b" gives "/" and a bare name gives ".".
std::string parent_of(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}   // namespace

std::string build_dir() {
    const char *env = std::getenv("VTX_BUILD_DIR");
    if (env != nullptr && *env != '\0') return env;
    char exe[PATH_MAX];
    // readlink writes no ending NUL, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    exe[n] = '\0';
    return parent_of(parent_of(exe));
}

std::string market_program() { return build_dir() + "/market"; }
std::string market_dynamic_program() { return build_dir() + "/tests/market_dynamic"; }
std::string timectl_program() { return build_dir() + "/timectl"; }
std::string probe_program() { return build_dir() + "/tests/door_probe"; }

std::string source_dir() {
    const char *env = std::getenv("VTX_SOURCE_DIR");
    if (env != nullptr && *env != '\0') return env;
    // A build folder can be anywhere, so no place of the sources is taken for granted.
    std::fprintf(stderr, "VTX_SOURCE_DIR is not set: ctest sets it to the source folder; "
                         "set it when running a test program by hand\n");
    std::exit(2);
}

TempDir::TempDir(const char *prefix, const char *base)
    : path_(make_test_dir((std::string(prefix) + "-").c_str(), base)) {}

TempDir::~TempDir() {
    if (!path_.empty() && !keep_) remove_tree(path_);
}

int write_file(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return -1;
    int rc = std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : -1;
    // Buffered text may reach the disk only at fclose, so a full disk can show up here first.
    if (std::fclose(f) != 0) rc = -1;
    return rc;
}

std::string read_file(const std::string &path, bool *ok) {
    std::string text;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (ok != nullptr) *ok = f != nullptr;
    if (f == nullptr) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // After an error midway the bytes read so far are still returned; only ok tells.
    if (std::ferror(f) && ok != nullptr) *ok = false;
    std::fclose(f);
    return text;
}

namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return std::remove(path);
}

}   // namespace

int remove_tree(const std::string &path) {
    // FTW_DEPTH visits the contents before their directory, which must be empty to be removed;
    // FTW_PHYS removes a symbolic link itself and leaves its target alone.
    return nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace kit
