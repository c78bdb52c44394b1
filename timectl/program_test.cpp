// The built timectl program, run as the sysop runs it.
#include <gtest/gtest.h>

#include "common/test_temp_dir.h"
#include "common/version.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the built timectl as a child process and compares its exit status, its standard output and
// the bytes of the destination with expected values. A test writes its source into the fixture's
// directory, calls run_timectl, then checks the text with expect_output and the record with
// read_all. Expected records are put together by hand with le16 and le32, so the program's own
// writer has no part in them. The two banner constants must match what the program prints byte for
// byte, since expect_output uses them to find where the message starts.
const char BANNER_HEAD[] =
    "\r\n\n\n\n\n\n\n\n\n\n"
    "         Z O V A Z O D   D O O R W A R E   -   T I M E   C O N T R O L S\r\n"
    "\r\n"
    "\r\n";
const char BANNER_TAIL[] = "\r\n\n\n\n\n\n\n\n\n";

// A VTX_BUILD_DIR that is set but empty counts as unset. The last resort, a bare "timectl", means
// the current directory, because execv does not search PATH.
std::string program_path() {
    const char *dir = getenv("VTX_BUILD_DIR");
    if (dir && *dir)
        return std::string(dir) + "/timectl";
    // Run by hand: the test binary sits in the build directory beside the program.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "timectl";
    // readlink writes no NUL; the byte held back by "sizeof self - 1" leaves room for this one.
    self[n] = '\0';
    std::string s(self);
    // For example "/build/all_tests" is cut at its last slash and becomes "/build/timectl".
    return s.substr(0, s.rfind('/')) + "/timectl";
}

struct ProgramRun {
    int         status;   // exit status, -1 when it did not exit normally
    std::string out;      // standard output
};

// Starts the program with its standard output on a pipe, reads the pipe to its end, then collects
// the exit status. Standard error is not captured.
ProgramRun run_timectl(const std::vector<std::string> &args) {
    std::string path = program_path();
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {-1, "pipe failed"};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char *> argv;
        // These pointers borrow from path and args, which stay alive until execv replaces the
        // process.
        argv.push_back(const_cast<char *>(path.c_str()));
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails. _exit keeps the child from running on as a second copy of
        // the test program; the test then sees status 127.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop would never see the end of the pipe.
    close(pipefd[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // Drained before waitpid: a child blocked on a full pipe would never exit.
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(pipefd[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, out};
}

// An absent file gives "<missing>" and an empty one gives "", so tests can tell "not created" from
// "emptied".
std::string read_all(const std::string &path) {
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    // An int, so that a byte 0xff, as in a stored -1, is not taken for EOF.
    int c;
    while ((c = fgetc(f)) != EOF)
        s += (char)c;
    fclose(f);
    return s;
}

// A failed ASSERT leaves only this function, not the calling test; the test is still marked as
// failed.
void write_all(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Appends the low 16 bits, low byte first: 40000 (0x9c40) gives 40 9c, and -1 gives ff ff.
void le16(std::string *s, int v) {
    *s += (char)(v & 0xff);
    *s += (char)((v >> 8) & 0xff);
}

// Low byte first as well: 27000 (0x6978) gives 78 69 00 00.
void le32(std::string *s, long v) {
    for (int i = 0; i < 4; i++)
        *s += (char)((v >> (8 * i)) & 0xff);
}

class TimectlProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = make_test_dir("timectl_test_");
        // A fatal failure here makes gtest skip the test body, so no test works with an empty
        // dir_, where at("x") would name "/x".
        ASSERT_FALSE(tmpl.empty());
        dir_ = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
    std::string at(const char *name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// The banner comes first, credit lines in between; then exactly the one message.
void expect_output(const std::string &out, const std::string &message) {
    ASSERT_EQ(0u, out.find(BANNER_HEAD)) << out;
    // The search must start behind the head: the head opens with CR and ten LFs, so the tail, CR
    // and nine LFs, would already match at offset 0.
    std::string::size_type tail = out.find(BANNER_TAIL, sizeof BANNER_HEAD - 1);
    ASSERT_NE(std::string::npos, tail) << out;
    std::string credits = out.substr(sizeof BANNER_HEAD - 1, tail - (sizeof BANNER_HEAD - 1));
    EXPECT_NE(std::string::npos, credits.find("The Vantrelium Stock Exchange")) << credits;
    // Compares everything up to the end of the output, so a second message fails too. An empty
    // message demands silence after the banner.
    EXPECT_EQ(message, out.substr(tail + sizeof BANNER_TAIL - 1));
}

}  // namespace

// Also covers a lower-case control name, a trailing ";" remark, an empty line and CR LF line ends.
TEST_F(TimectlProgram, CompilesASourceToTheRecordBytes) {
    write_all(at("src.txt"),
              ":SYSOP 0730 2300 ; hours\r\n"
              ":LEVEL 10 20 30 40 50 60 70 80\r\n"
              ":dayt 0 90 90 90 120 120 180 0\r\n"
              ":DAYG 1 2 3 4 5 6 7 0\r\n"
              "\r\n"
              ":WAIT 60 0 0 0 0 0 0 -1\r\n"
              ":TIME 0000 10 10 10 10 10 10 10 10\r\n"
              ":TIME 0800 0 20 20 20 20 20 20 40000\r\n");
    ProgramRun r = run_timectl({at("src.txt"), at("market.tim")});
    EXPECT_EQ(0, r.status);
    expect_output(r.out, "");

    std::string want;
    // Clock times are stored as seconds since midnight: 0730 is 7 * 3600 + 30 * 60 = 27000, and
    // 2300 is 82800.
    le32(&want, 27000);
    le32(&want, 82800);
    for (int v : {10, 20, 30, 40, 50, 60, 70, 80}) le16(&want, v);
    for (int v : {0, 90, 90, 90, 120, 120, 180, 0}) le16(&want, v);
    for (int v : {1, 2, 3, 4, 5, 6, 7, 0}) le16(&want, v);
    for (int v : {60, 0, 0, 0, 0, 0, 0, -1}) le16(&want, v);
    le32(&want, 0);
    for (int c = 0; c < 8; c++) le16(&want, 10);
    le32(&want, 28800);
    // 40000 does not fit a signed 16-bit field; the same bits read as -25536.
    for (int v : {0, 20, 20, 20, 20, 20, 20, 40000 - 65536}) le16(&want, v);
    // Two :TIME lines fill periods 0 and 1; the other six keep the defaults, start 0 and 30 for
    // every class.
    for (int p = 2; p < 8; p++) {
        le32(&want, 0);
        for (int c = 0; c < 8; c++) le16(&want, 30);
    }
    // Two 4-byte times and four rows of eight 16-bit values make 72 bytes; eight periods of 4 + 16
    // bytes add 160.
    ASSERT_EQ(232u, want.size());
    EXPECT_EQ(want, read_all(at("market.tim")));
}

TEST_F(TimectlProgram, EmptySourceWritesTheDefaults) {
    write_all(at("empty.txt"), "");
    // Without truncation, 68 of these bytes would remain behind the 232-byte record.
    write_all(at("market.tim"), std::string(300, 'x'));   // an older, longer file is replaced
    ProgramRun r = run_timectl({at("empty.txt"), at("market.tim")});
    EXPECT_EQ(0, r.status);
    std::string want;
    // The default hours are 08:00 to 20:00, and the default level of each class is its own index,
    // 0 to 7.
    le32(&want, 28800);
    le32(&want, 72000);
    for (int c = 0; c < 8; c++) le16(&want, c);
    for (int c = 0; c < 8; c++) le16(&want, 60);
    for (int c = 0; c < 8; c++) le16(&want, 0);
    for (int c = 0; c < 8; c++) le16(&want, 30);
    for (int p = 0; p < 8; p++) {
        le32(&want, 0);
        for (int c = 0; c < 8; c++) le16(&want, 30);
    }
    EXPECT_EQ(want, read_all(at("market.tim")));
}

TEST_F(TimectlProgram, FailuresShowOneMessageAndExitOne) {
    write_all(at("bad.txt"), ":SYSOP 0800 2000\n\n:LEVEL 1 2 3\n");
    write_all(at("ninth.txt"), std::string() +
              ":TIME 0 1 1 1 1 1 1 1 1\n:TIME 1 1 1 1 1 1 1 1 1\n:TIME 2 1 1 1 1 1 1 1 1\n"
              ":TIME 3 1 1 1 1 1 1 1 1\n:TIME 4 1 1 1 1 1 1 1 1\n:TIME 5 1 1 1 1 1 1 1 1\n"
              ":TIME 6 1 1 1 1 1 1 1 1\n:TIME 7 1 1 1 1 1 1 1 1\n:TIME 8 1 1 1 1 1 1 1 1\n");
    write_all(at("many.txt"), ":WAIT 1 2 3 4 5 6 7 8 9\n");
    // A remark is accepted after a control's values, but a line that starts with one is reported
    // as an undefined control.
    write_all(at("undef.txt"), ";a comment line\n");
    // On Linux fopen opens a directory for reading and only the read fails, so the destination has
    // already been created by then.
    mkdir(at("dir").c_str(), 0700);
    const struct {
        std::vector<std::string> args;
        const char *message;
        const char *destination;   // expected contents afterwards, null: not created
    } rows[] = {
        {{}, "Fatal error - Illegal number of parameters\r\n", nullptr},
        {{at("bad.txt")}, "Fatal error - Illegal number of parameters\r\n", nullptr},
        {{at("bad.txt"), at("out1"), "x"}, "Fatal error - Illegal number of parameters\r\n", nullptr},
        {{at("missing.txt"), at("out2")}, "Fatal error - Can't locate source file\r\n", nullptr},
        {{at("bad.txt"), at("no/such/dir/out3")}, "Fatal error - Can't create destination file\r\n",
         nullptr},
        {{at("bad.txt"), at("out4")}, "Fatal error - Too few parms in line 2\r\n", ""},
        {{at("many.txt"), at("out5")}, "Fatal error - Too many parms in line 0\r\n", ""},
        {{at("ninth.txt"), at("out6")}, "Fatal error - Too many :TIME definition on line 8\r\n", ""},
        {{at("undef.txt"), at("out7")}, "Fatal error - Undifined control in line 0\r\n", ""},
        // A source that cannot be read to its end must not compile to the defaults.
        {{at("dir"), at("out8")}, "Fatal error - Can't locate source file\r\n", ""},
    };
    for (const auto &row : rows) {
        ProgramRun r = run_timectl(row.args);
        EXPECT_EQ(1, r.status) << row.message;
        expect_output(r.out, row.message);
        if (row.destination) {
            // The destination was emptied: the game will refuse callers until the source is fixed.
            EXPECT_EQ(row.destination, read_all(row.args[1])) << row.message;
        }
    }
    // Neither run got as far as creating its destination: the argument count and the source are
    // checked first.
    EXPECT_EQ("<missing>", read_all(at("out1")));
    EXPECT_EQ("<missing>", read_all(at("out2")));
}

TEST_F(TimectlProgram, HelpAndVersionAloneAreNoCompile) {
    ProgramRun help = run_timectl({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("Usage: timectl SOURCE DESTINATION\n")) << help.out;
    ProgramRun version = run_timectl({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("timectl (The Vantrelium Stock Exchange) " VTX_VERSION "\n", version.out);
    // with another argument they are file names, as every such line always was
    ProgramRun compile = run_timectl({"--help", at("out9")});
    EXPECT_EQ(1, compile.status);
    expect_output(compile.out, "Fatal error - Can't locate source file\r\n");
    ProgramRun unknown = run_timectl({"--bogus"});
    EXPECT_EQ(1, unknown.status);
    expect_output(unknown.out, "Fatal error - Illegal number of parameters\r\n");
}

TEST_F(TimectlProgram, ErrorEmptiesAnEarlierDestination) {
    // As long as a full record, so only the truncation before compiling can explain the empty file
    // afterwards.
    write_all(at("market.tim"), std::string(232, '\1'));
    write_all(at("bad.txt"), ":BOGUS\n");
    ProgramRun r = run_timectl({at("bad.txt"), at("market.tim")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", read_all(at("market.tim")));
}

// The same file as source and destination, by any name, was once emptied and the run
// reported success: the sysop's controls were gone.
TEST_F(TimectlProgram, ADestinationThatIsTheSourceIsRefusedAndTheSourceKept) {
    const std::string source = ":LEVEL 10 20 30 40 50 60 70 80\n";
    write_all(at("same.src"), source);
    ASSERT_EQ(0, link(at("same.src").c_str(), at("hard.src").c_str()));
    // A relative link target is resolved from the link's own directory, so the bare name is
    // enough.
    ASSERT_EQ(0, symlink("same.src", at("soft.src").c_str()));
    // The program compares device and inode numbers, which are equal for all three names.
    for (const char *destination : {"same.src", "hard.src", "soft.src"}) {
        ProgramRun r = run_timectl({at("same.src"), at(destination)});
        EXPECT_EQ(1, r.status) << destination;
        expect_output(r.out, "Fatal error - Can't create destination file\r\n");
        EXPECT_EQ(source, read_all(at("same.src"))) << destination;
    }
    // With another destination the same source compiles, so the refusals came from the destination
    // alone.
    ProgramRun r = run_timectl({at("same.src"), at("market.tim")});
    EXPECT_EQ(0, r.status);
}

// Under a file-size limit smaller than the record the write fails: one message, status 1.
TEST_F(TimectlProgram, AFileSizeLimitIsABadWrite) {
    write_all(at("src.txt"), ":LEVEL 10 20 30 40 50 60 70 80\n");
    struct rlimit old_limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
    // 100 bytes is less than the 232-byte record. Keeping the hard limit lets the soft one be
    // raised again without privileges.
    struct rlimit limit = {100, old_limit.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));   // inherited by the program only
    ProgramRun r = run_timectl({at("src.txt"), at("market.tim")});
    // Restored before the checks, so that a failed one cannot leave the limit on later tests.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old_limit));
    EXPECT_EQ(1, r.status);
    expect_output(r.out, "Fatal error - Bad write to destination file\r\n");
}

// A new market.tim is private to the game's user, like the game's other files, whatever
// umask the sysop's shell has.
TEST_F(TimectlProgram, ANewDestinationIsPrivateWhateverTheUmask) {
    write_all(at("src.txt"), ":LEVEL 10 20 30 40 50 60 70 80\n");
    // A creation mode of 0666 would show up as 0644 under the first mask and 0666 under the
    // second.
    for (mode_t mask : {(mode_t)022, (mode_t)0}) {
        std::string destination = at(mask ? "umask022.tim" : "umask000.tim");
        mode_t old_mask = umask(mask);   // inherited by the program only
        ProgramRun r = run_timectl({at("src.txt"), destination});
        umask(old_mask);
        EXPECT_EQ(0, r.status) << r.out;
        struct stat status;
        ASSERT_EQ(0, stat(destination.c_str(), &status));
        EXPECT_EQ(0600, (int)(status.st_mode & 07777)) << destination;
    }
}

// The source is opened before the destination is truncated, so a mistyped source name keeps the
// record in use.
TEST_F(TimectlProgram, MissingSourceLeavesTheDestinationAlone) {
    write_all(at("market.tim"), std::string(232, '\1'));
    ProgramRun r = run_timectl({at("missing.txt"), at("market.tim")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(std::string(232, '\1'), read_all(at("market.tim")));
}

TEST_F(TimectlProgram, ShippedSampleSourceCompiles) {
    // Run by hand: the sources lie one folder above this file.
    const char *src = getenv("VTX_SOURCE_DIR");
    std::string here(__FILE__);
    // Cuts __FILE__ at its last "/timectl/": "/src/timectl/program_test.cpp" gives "/src".
    std::string root = src && *src ? src : here.substr(0, here.rfind("/timectl/"));
    std::string sample = root + "/dist/timectl.src";
    ProgramRun r = run_timectl({sample, at("market.tim")});
    EXPECT_EQ(0, r.status) << r.out;
    expect_output(r.out, "");
    std::string tim = read_all(at("market.tim"));
    ASSERT_EQ(232u, tim.size());
    // The evening period (third :TIME line) starts at 18:00 and shuts class 0 out.
    const unsigned char *p = (const unsigned char *)tim.data() + 72 + 2 * 20;
    // 18 * 3600 = 64800, stored as 20 fd 00 00. The bytes must be unsigned, or fd would be
    // sign-extended and spoil the sum.
    EXPECT_EQ(64800, p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    EXPECT_EQ(0, p[4] | p[5] << 8);
}
