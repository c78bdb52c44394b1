// Where the built programs are, and throw-away directories for tests.
#pragma once

#include <string>

namespace kit {

// The build directory: $VTX_BUILD_DIR (ctest sets it), else the directory above the
// running test binary's own directory (build/tests/e2e_tests -> build).
std::string build_dir();

// $VTX_BUILD_DIR/market, $VTX_BUILD_DIR/timectl, $VTX_BUILD_DIR/tests/door_probe.
std::string market_program();
std::string timectl_program();
std::string probe_program();
// $VTX_BUILD_DIR/tests/market_dynamic: the same game on the shared C library, which a
// session with a faked clock (libfaketime, preloaded) runs in place of market_program().
std::string market_dynamic_program();

// The source tree: $VTX_SOURCE_DIR. Without it the program says so on standard error and
// exits with status 2.
std::string source_dir();

// A fresh, empty directory under base when given, else under $TMPDIR (or /tmp), removed with
// everything in it when the object goes. path() is absolute and has no trailing slash; empty
// if it could not be made.
class TempDir {
public:
    explicit TempDir(const char *prefix = "vtxkit", const char *base = nullptr);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void keep() { keep_ = true; }   // leave it behind (to look at after a failure)

private:
    std::string path_;
    bool keep_ = false;
};

// Writes text to path whole. Returns 0, or -1.
int write_file(const std::string &path, const std::string &text);
// The whole file, or "" when it cannot be read (*ok, when given, tells which).
std::string read_file(const std::string &path, bool *ok = nullptr);
// Removes path and everything below it; 0 on success.
int remove_tree(const std::string &path);

}  // namespace kit
