/*
 * Checks how market.cfg is turned into the global config, and how names compare when one carries
 * the padding that reading gives the sysop name. The reading tests work in a SessionWorkDir, set
 * the defaults, call read_config_data and then look at both its result and all five settings. The
 * defaults must be set first, since config is shared and a short or absent file leaves settings as
 * they were.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/names_equal.h"
#include "market/session/config.h"
#include "market/session/session_test_support.h"

namespace {

// One market.cfg, given as its exact bytes, with the result and the five settings expected after
// reading it.
struct ConfigCase {
    const char *what;
    std::string file;
    int result;
    std::string bbs, doc, bulletin, sysop, password;
};

// The form in which a sysop name read from the file is held: "S" gets 30 blanks. The name must not
// exceed 31 characters, as the unsigned subtraction would wrap to a huge count.
std::string padded(const std::string &name) {
    return name + std::string(31 - name.size(), ' ');
}

TEST(ReadConfigData, TakesFiveLinesWithTheirLimits) {
    const std::string x79(79, 'x');
    // A line longer than 79 characters uses up more than one setting: the first 79 go to the BBS
    // name, the other 21 to the doc file, and each later line moves down one, so "S" ends as the
    // password.
    const std::string y100(100, 'y');
    const ConfigCase cases[] = {
        {"all five", "My BBS\nmy.doc\nmy.bul\nJohn Doe\nsecret\n", 0,
         "My BBS", "my.doc", "my.bul", padded("John Doe"), "secret"},
        {"empty third line: no bulletin", "B\nd\n\nS\np\n", 0, "B", "d", "", padded("S"), "p"},
        {"sysop padded to 31", "B\nd\nb\nSysop\np\n", 0, "B", "d", "b", padded("Sysop"), "p"},
        {"empty fourth line", "B\nd\nb\n\np\n", 0, "B", "d", "b", std::string(31, ' '), "p"},
        {"four lines: no password", "B\nd\nb\nS\n", -1, "B", "d", "b", padded("S"), ""},
        {"two lines keep the other defaults", "B\nd\n", -1, "B", "d", "market.bul", "SYSOP", ""},
        {"100 characters spill into the next setting", y100 + "\nd\nb\nS\n", 0,
         std::string(79, 'y'), std::string(21, 'y'), "d", padded("b"), "S"},
        {"CR LF as LF", "B\r\nd\r\nb\r\nS\r\np\r\n", 0, "B", "d", "b", padded("S"), "p"},
        {"exactly 79 keeps its line end", x79 + "\nd\nb\nS\np\n", 0, x79, "d", "b", padded("S"), "p"},
        {"exactly 79 with CR LF", x79 + "\r\nd\nb\nS\np\n", 0, x79, "d", "b", padded("S"), "p"},
        {"78 and CR LF", x79.substr(1) + "\r\nd\nb\nS\np\n", 0, x79.substr(1), "d", "b",
         padded("S"), "p"},
        {"sysop name cut to 31", "B\nd\nb\n" + std::string(40, 'n') + "\np\n", 0, "B", "d", "b",
         std::string(31, 'n'), "p"},
        {"last line without line end", "B\nd\nb\nS\npass", 0, "B", "d", "b", padded("S"), "pass"},
        {"lines after the fifth ignored", "B\nd\nb\nS\np\nmore\n", 0, "B", "d", "b", padded("S"), "p"},
    };
    for (const ConfigCase &c : cases) {
        SessionWorkDir dir;
        write_whole_file("market.cfg", c.file);
        // Undoes the previous case, whose values would otherwise show through where this file ends
        // early.
        set_default_config();
        EXPECT_EQ(c.result, read_config_data()) << c.what;
        EXPECT_EQ(c.bbs, config.bbs_name) << c.what;
        EXPECT_EQ(c.doc, config.doc_file) << c.what;
        EXPECT_EQ(c.bulletin, config.bulletin_file) << c.what;
        EXPECT_EQ(c.sysop, config.sysop_name) << c.what;
        EXPECT_EQ(c.password, config.editor_password) << c.what;
    }
}

TEST(ReadConfigData, MissingFileLeavesEveryDefault) {
    SessionWorkDir dir;
    set_default_config();
    // The open fails before any setting is touched, hence the unpadded "SYSOP" below.
    EXPECT_EQ(-2, read_config_data());
    EXPECT_STREQ("BBS", config.bbs_name);
    EXPECT_STREQ("market.doc", config.doc_file);
    EXPECT_STREQ("market.bul", config.bulletin_file);
    EXPECT_STREQ("SYSOP", config.sysop_name);
    EXPECT_STREQ("", config.editor_password);
}

// Only blanks at the end are ignored; leading and inner ones still tell names apart.
TEST(NamesEqual, IgnoresCaseAndTrailingBlanks) {
    const struct { const char *a, *b; int equal; } cases[] = {
        {"John Doe", "JOHN DOE", 1},
        {"Sysop                          ", "SYSOP", 1},
        {"SYSOP", "SYSOP  ", 1},
        {"", "   ", 1},
        {"John Doe", "John  Doe", 0},
        {" John", "John", 0},
        {"John", "Joh", 0},
        {"John Doe", "John Dough", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.equal, names_equal(c.a, c.b)) << "'" << c.a << "' vs '" << c.b << "'";
}

}  // namespace
