/*
 * Runs parse_market_options on word lists and checks the result code, the stored options and the
 * exact refusal texts. The parse helper builds an argv with the program name in front, and
 * positional joins the stored arguments into one string for comparison. Nothing here changes
 * directory or opens a log, since market_command_line is not called.
 */
#include "market/session/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    int rc;
    MarketOptions options;
};

// Each call replaces the kept words, so the strings in an earlier Parsed must not be used after
// the next call. Numbers and flags are copied and stay good.
Parsed parse(std::vector<std::string> words) {
    static std::vector<std::string> keep;   // the options point into the words
    keep = words;
    keep.insert(keep.begin(), "market");
    std::vector<char *> argv;
    // Pointers are taken only after the program name is inserted, because the insertion moves the
    // strings.
    for (std::string &w : keep)
        argv.push_back(&w[0]);
    Parsed p;
    p.rc = parse_market_options((int)argv.size(), argv.data(), &p.options);
    return p;
}

// Needs both limits: the count may be 4 while only three pointers are stored.
std::string positional(const MarketOptions &o) {
    std::string all;
    for (int i = 0; i < o.positional_count && i < MARKET_POSITIONAL_MAX; i++)
        all += std::string(all.empty() ? "" : "|") + o.positional[i];
    return all;
}

// With only the program name in argv the parsing loop does not run, so these are the values set up
// before it.
TEST(MarketOptions, NoArgumentsMeanTheConsoleWithTheDefaults) {
    Parsed p = parse({});
    ASSERT_EQ(OPTIONS_OK, p.rc);
    EXPECT_EQ(0, p.options.positional_count);
    EXPECT_EQ(MARKET_IDLE_DEFAULT, p.options.idle_seconds);
    EXPECT_EQ(MARKET_CHARSET_DEFAULT, p.options.charset);
    EXPECT_EQ(nullptr, p.options.game_dir);
    EXPECT_EQ(nullptr, p.options.log_path);
    EXPECT_EQ(0, p.options.alias);
}

// Options go before, after or among the board's NODE DIRECTORY HANDLE, which stay in order.
TEST(MarketOptions, OptionsMayStandAnywhereAroundThePositionalForm) {
    // The case with "--idle 60" in the middle also shows that a value is not counted as an
    // argument: six words besides "--idle" would otherwise shift the directory and handle, but the
    // count stays 3.
    const struct {
        std::vector<std::string> words;
        const char *positional;
        int count;
    } cases[] = {
        {{"3", "/bbs/node3/", "7"}, "3|/bbs/node3/|7", 3},
        {{"--alias", "3", "/bbs/node3/", "7"}, "3|/bbs/node3/|7", 3},
        {{"3", "--idle", "60", "/bbs/node3/", "--alias", "7"}, "3|/bbs/node3/|7", 3},
        {{"3", "/bbs/node3/", "7", "--log=/var/log/m.log"}, "3|/bbs/node3/|7", 3},
        {{"3", "/bbs/node3/", "-1"}, "3|/bbs/node3/|-1", 3},        // an invalid handle
        {{"3", "/bbs/node3/"}, "3|/bbs/node3/", 2},
        {{"--", "--alias", "x"}, "--alias|x", 2},                  // "--" ends the options
        {{"1", "d", "5", "extra"}, "1|d|5", 4},                    // later ones are ignored
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.words);
        ASSERT_EQ(OPTIONS_OK, p.rc) << p.options.error;
        // The number of words is printed on failure to help tell which case it was.
        EXPECT_EQ(c.positional, positional(p.options)) << c.words.size();
        EXPECT_EQ(c.count, p.options.positional_count);
    }
}

TEST(MarketOptions, ValuesComeAfterTheNameOrAnEqualsSign) {
    Parsed p = parse({"--game-dir", "/srv/game", "--charset=utf8", "--idle=0", "--log", "x.log",
                      "--alias"});
    ASSERT_EQ(OPTIONS_OK, p.rc) << p.options.error;
    EXPECT_STREQ("/srv/game", p.options.game_dir);
    EXPECT_EQ(MARKET_CHARSET_UTF8, p.options.charset);
    EXPECT_EQ(0, p.options.idle_seconds);
    EXPECT_STREQ("x.log", p.options.log_path);
    EXPECT_EQ(1, p.options.alias);

    const struct {
        const char *charset;
        int value;
    } sets[] = {{"cp437", MARKET_CHARSET_CP437}, {"utf8", MARKET_CHARSET_UTF8},
                {"auto", MARKET_CHARSET_AUTO}};
    for (const auto &c : sets)
        EXPECT_EQ(c.value, parse({"--charset", c.charset}).options.charset) << c.charset;
    // The highest limit accepted; 86401 is among the refusals below.
    EXPECT_EQ(86400, parse({"--idle", "86400"}).options.idle_seconds);
}

TEST(MarketOptions, AnUnambiguousBeginningOfANameIsEnough) {
    EXPECT_EQ(1, parse({"--al"}).options.alias);
    EXPECT_EQ(1, parse({"--he"}).options.help);
    EXPECT_EQ(1, parse({"--vers"}).options.version);
    // The beginning is measured up to the equals sign, so "id" is looked up and 45 is the value.
    EXPECT_EQ(45, parse({"--id=45"}).options.idle_seconds);
}

// Texts are compared whole, so a changed message must be changed here too. "--idle" as the last
// word lacks a value, whereas "--idle=" has an empty one and fails the number check instead.
TEST(MarketOptions, RefusedCommandLinesSayWhy) {
    const struct {
        std::vector<std::string> words;
        const char *error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"1", "d", "-h"}, "unknown option '-h'"},
        {{"--charset", "latin1"}, "--charset takes cp437, utf8 or auto, not 'latin1'"},
        {{"--charset=UTF8"}, "--charset takes cp437, utf8 or auto, not 'UTF8'"},
        {{"--idle", "-5"}, "--idle takes whole seconds from 0 to 86400, not '-5'"},
        {{"--idle", "86401"}, "--idle takes whole seconds from 0 to 86400, not '86401'"},
        {{"--idle", "12a"}, "--idle takes whole seconds from 0 to 86400, not '12a'"},
        {{"--idle="}, "--idle takes whole seconds from 0 to 86400, not ''"},
        {{"--idle"}, "--idle needs a value"},
        {{"1", "d", "--game-dir"}, "--game-dir needs a value"},
        {{"--game-dir="}, "--game-dir needs a directory"},
        {{"--log="}, "--log needs a file name"},
        {{"--alias=yes"}, "--alias takes no value"},
        {{"--help=1"}, "--help takes no value"},
    };
    for (const auto &c : cases) {
        // The error text lies inside the returned struct, so it stays valid without the kept
        // words.
        Parsed p = parse(c.words);
        EXPECT_EQ(OPTIONS_REFUSED, p.rc) << c.error;
        EXPECT_STREQ(c.error, p.options.error);
    }
}

}  // namespace
