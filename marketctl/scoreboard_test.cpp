// marketctl scoreboard and the facts of the JSON and HTML listings: what a board's web
// server gets is whole, escaped, laid out as its schema says, and never touches the sysop's
// own files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "marketctl/ctl_test_support.h"
#include "marketctl/listing_facts.h"
#include "marketctl/scoreboard_files.h"
#include "marketctl/scoreboard_names.h"
#include "marketctl/scoreboard_texts.h"

namespace {

using namespace ctltest;

std::string read_text(const std::string &path) {
    std::vector<unsigned char> bytes = file_bytes(path.c_str());
    return std::string(bytes.begin(), bytes.end());
}

void put_text(const std::string &path, const std::string &text) {
    put_file(path.c_str(), std::vector<unsigned char>(text.begin(), text.end()));
}

// A board of four players, one with markup in the name and one with code page 437 letters
// (U and A with diaeresis), and a market dated today whose IGM common moved.
void write_board() {
    // Names are given as stored, in code page 437. The literal is split before BERG because B and
    // E are hex digits and would be taken into the \x8E escape. The last player's negative net
    // worth is there to be left out of the ranking.
    std::vector<Player> players = {
        player("ANN MARIE CARROLL", today(), 9000),
        player("<B>BOLD</B> & CO", today(), 8000),
        player("J\x9ARGEN \x8E"
               "BERG",
               today(), 7000),
        player("CHER", today(), 6000),
        player("NED NEGATIVE", today(), -40),
    };
    write_players(players);
    Market image = balanced_market(players);
    // Today first: 150 is the current price and 144 the oldest, with 151 and 138 as the extremes
    // the chart's label must name.
    const int16_t igm[PRICE_DAYS] = {150, 148, 151, 140, 138, 139, 141, 145, 145, 144};
    for (int d = 0; d < PRICE_DAYS; d++)
        image.companies[0].price[COMMON][d] = igm[d];
    write_market_file(image);
    // The first line supplies the board's name. It ends in CR LF and the second in LF alone, and
    // the expected name carries no trace of the CR.
    put_text("market.cfg", "The <Harbour> BBS\r\nmarket.doc\n");
}

// Runs the command function directly, without parsing a command line, and returns its exit status.
// A relative dir is taken from the current folder, where write_board also puts the game's files.
int scoreboard(const std::string &dir, bool initials, std::string *out) {
    CtlOptions options;
    options.target = dir;
    options.initials = initials;
    return run(ctl_scoreboard, options, out);
}

// Lists hidden names too, so a temporary file left behind by a publish would show up. Sorted
// because readdir promises no order. A folder that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (struct dirent *e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Resumes one character after each match begins, so overlapping matches would count separately.
size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// The folder web does not exist beforehand, so this run also covers the command creating it.
TEST(Scoreboard, PublishesTheRankingAndTheMarketEscaped) {
    ScopedWorkDir work;
    write_board();
    std::string out;
    ASSERT_EQ(0, scoreboard("web", false, &out));
    EXPECT_EQ("Scoreboard published in web: index.html, scores.json, market.json\n", out);
    EXPECT_EQ((std::vector<std::string>{"index.html", "market.json", "scores.json"}),
              names_in("web"));   // no temporary file left
    for (const char *name : {"index.html", "market.json", "scores.json"}) {
        struct stat status;
        ASSERT_EQ(0, stat(("web/" + std::string(name)).c_str(), &status));
        EXPECT_EQ(0644u, status.st_mode & 0777) << name << ": the web server reads it";
    }

    std::string page = read_text("web/index.html");
    // The names as the page must hold them: markup escaped and the code page 437 letters turned
    // into UTF-8, so \x9A becomes \xC3\x9C.
    const char *ranked[] = {"ANN MARIE CARROLL", "&lt;B&gt;BOLD&lt;/B&gt; &amp; CO",
                            "J\xC3\x9CRGEN \xC3\x84"
                            "BERG",
                            "CHER"};
    // Each search starts where the previous name was found, so the loop fails when the names are
    // present but out of order.
    size_t at = 0;
    for (const char *name : ranked) {
        size_t found = page.find("<td class=\"name\">" + std::string(name) + "</td>", at);
        ASSERT_NE(std::string::npos, found) << name << "\n" << page;
        at = found;
    }
    EXPECT_EQ(4u, count_of(page, "<td class=\"name\">")) << "a negative net worth is not ranked";
    EXPECT_FALSE(has(page, "<B>"));
    EXPECT_TRUE(has(page, "The &lt;Harbour&gt; BBS</span>, game date <span class=\"date\">" +
                              today() + "</span>"));
    // A company that offers nothing gets "---" instead of a chart, so this count also requires
    // each company in the test market to offer something.
    EXPECT_EQ((size_t)COMPANY_COUNT, count_of(page, "<svg class=\"chart\""));
    // The chart's label lists the oldest price first, the reverse of the array in write_board;
    // market.json below keeps today first.
    EXPECT_TRUE(has(page, "IGM common ten-day prices: 144, 145, 145, 141, 139, 138, 140, 151, "
                          "148, 150, highest 151, lowest 138"));

    std::string scores = read_text("web/scores.json");
    // The angle brackets stay as they are here: they are markup in HTML but ordinary characters in
    // a JSON string.
    EXPECT_TRUE(has(scores, "\"board\": \"The <Harbour> BBS\", \"game_date\": \"" + today()));
    EXPECT_TRUE(has(scores, "{\"rank\": 3, \"name\": \"J\xC3\x9CRGEN \xC3\x84"
                            "BERG\", "
                            "\"net_worth\": 7000}"));
    std::string market_text = read_text("web/market.json");
    EXPECT_TRUE(has(market_text, "{\"kind\": \"common\", \"price\": 150, \"available\": "));
    EXPECT_TRUE(has(market_text, "\"prices\": [150, 148, 151, 140, 138, 139, 141, 145, 145, 144]"));
}

// Checks the shortening first on its own, with stored names, then in the published files. The cut
// has to come before the conversion to UTF-8: it takes one byte as the initial, which is a whole
// letter in code page 437, while \x8E becomes two bytes in UTF-8.
TEST(Scoreboard, InitialsKeepTheFirstWordAndTheLastInitial) {
    const struct {
        const char *stored, *shown;
    } cases[] = {
        {"ANN CARROLL", "ANN C."},
        {"ANN MARIE CARROLL", "ANN C."},
        {"CHER", "CHER"},
        {"  LEADING BLANKS", "LEADING B."},
        {"J\x9ARGEN \x8E"
         "BERG",
         "J\x9ARGEN \x8E."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, scoreboard_initials(c.stored)) << c.stored;

    ScopedWorkDir work;
    write_board();
    std::string out;
    ASSERT_EQ(0, scoreboard("web", true, &out));
    // market.json is not checked because it lists companies and holds no player names.
    for (const char *name : {"index.html", "scores.json"}) {
        std::string text = read_text("web/" + std::string(name));
        EXPECT_TRUE(has(text, "ANN C.")) << name;
        EXPECT_TRUE(has(text, "J\xC3\x9CRGEN \xC3\x84.")) << name;
        // The full surname and the middle name must be absent from the whole text, not just from
        // the ranking.
        for (const char *whole : {"CARROLL", "MARIE", "BERG"})
            EXPECT_FALSE(has(text, whole)) << name << ": " << whole;
    }
}

TEST(Scoreboard, UsesTheSysopsFilesAndNeverWritesThem) {
    ScopedWorkDir work;
    write_board();
    ASSERT_EQ(0, mkdir("web", 0755));
    put_text("web/header.html", "<header>Harbour scores</header>");
    put_text("web/footer.html", "<footer>Call 555-0199</footer>");
    put_text("web/style.css", "body { color: red; }\n");
    put_text("elsewhere.html", "the sysop's own page\n");
    // A link's relative target is resolved from the folder holding the link, so this points at
    // elsewhere.html beside web.
    ASSERT_EQ(0, symlink("../elsewhere.html", "web/index.html"));
    struct stat before;
    ASSERT_EQ(0, stat("web/header.html", &before));
    std::string out;
    ASSERT_EQ(0, scoreboard("web", false, &out));

    std::string page = read_text("web/index.html");
    EXPECT_TRUE(has(page, "<header>Harbour scores</header>"));
    EXPECT_TRUE(has(page, "<footer>Call 555-0199</footer>"));
    EXPECT_TRUE(has(page, "<link rel=\"stylesheet\" href=\"style.css\">"));
    // The built-in style and heading must give way to the sysop's files, not appear next to them.
    EXPECT_FALSE(has(page, "<style>"));
    EXPECT_FALSE(has(page, "<h1>"));
    EXPECT_EQ("<header>Harbour scores</header>", read_text("web/header.html"));
    EXPECT_EQ("<footer>Call 555-0199</footer>", read_text("web/footer.html"));
    EXPECT_EQ("body { color: red; }\n", read_text("web/style.css"));
    struct stat after;
    ASSERT_EQ(0, stat("web/header.html", &after));
    // The same inode shows the header was not replaced by a renamed copy, which equal contents
    // alone would not reveal.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ("the sysop's own page\n", read_text("elsewhere.html")) << "the link was followed";
    struct stat link;
    // lstat examines the name itself: it must now be a regular file, as the rename replaces the
    // link and leaves its target alone.
    ASSERT_EQ(0, lstat("web/index.html", &link));
    EXPECT_TRUE(S_ISREG(link.st_mode));
}

// The scoreboard published into web/ after `make` changed the board write_board makes.
struct Published {
    int status;
    std::string err;                  // what it said on standard error
    std::string page;                 // web/index.html, "" when not written
    std::vector<std::string> files;   // in web/
};

// The board and an empty web folder exist before make runs, so make can damage either one.
// Standard error is captured only after that, leaving just the command's own messages. Files are
// read into the result here, while the work folder is still in scope. make is a plain function
// pointer, so the lambdas passed in cannot capture anything.
Published publish_after(void (*make)()) {
    ScopedWorkDir work;
    write_board();
    EXPECT_EQ(0, mkdir("web", 0755));
    make();
    Published p;
    ::testing::internal::CaptureStderr();
    std::string out;
    p.status = scoreboard("web", false, &out);
    p.err = ::testing::internal::GetCapturedStderr();
    p.page = read_text("web/index.html");
    p.files = names_in("web");
    return p;
}

// A header that cannot be used is named and passed over; the page is still made.
TEST(Scoreboard, PassesOverASysopPartItCannotUse) {
    // The folder and the pipe can both be opened for reading and are refused by the regular-file
    // check that follows. The pipe has no writer, so an ordinary blocking open would hang the
    // test.
    const struct {
        const char *what;
        void (*make)();
    } cases[] = {
        {"a folder", [] { ASSERT_EQ(0, mkdir("web/header.html", 0755)); }},
        {"a pipe", [] { ASSERT_EQ(0, mkfifo("web/header.html", 0644)); }},
        {"too large",
         [] { put_text("web/header.html", std::string(SCOREBOARD_PART_LIMIT + 1, 'x')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Published p = publish_after(c.make);
        // An unusable part is only a warning, so the exit status stays 0.
        EXPECT_EQ(0, p.status);
        EXPECT_TRUE(has(p.err, "web/header.html: ")) << p.err;
        EXPECT_TRUE(has(p.err, "not used, the built-in one instead")) << p.err;
        EXPECT_TRUE(has(p.page, "<h1>The Vantrelium Stock Exchange</h1>"));
    }
}

// What cannot be published whole is not published at all.
TEST(Scoreboard, RefusesWithNothingWritten) {
    // The first two cases stop while the game's files are read, before the command looks at the
    // target folder. The third gets past the reading and stops at the folder check.
    const struct {
        const char *what;
        void (*make)();
        const char *message;
    } cases[] = {
        {"a cut-short market.dat", [] { truncate("market.dat", MARKET_FILE_SIZE - 1); },
         "market.dat could not be read whole: nothing published"},
        {"a market.plr that cannot be read",
         [] {
             // A folder in the file's place cannot be read as a file, whatever rights the user
             // running the test has.
             unlink("market.plr");
             ASSERT_EQ(0, mkdir("market.plr", 0700));
         },
         "market.plr could not be read to its end: nothing published"},
        {"a file where the folder goes",
         [] {
             // rmdir works because web is still empty. Afterwards mkdir in the command reports
             // EEXIST, which it tolerates, and the stat that follows finds a file and not a
             // folder.
             rmdir("web");
             put_text("web", "a file, not a folder");
         },
         "web: not a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Published p = publish_after(c.make);
        EXPECT_EQ(1, p.status);
        EXPECT_TRUE(has(p.err, c.message)) << p.err;
        // When web is a file, opendir fails and the list is empty for that reason.
        EXPECT_TRUE(p.files.empty());
    }
}

// Oldest price at the left, the highest at the top; a flat line through the middle.
TEST(Scoreboard, ChartRunsFromTheOldestDayToToday) {
    // Prices are given today first, while points run from the oldest. In the first case the oldest
    // price, 1, is the lowest and lands at 2,30; the next, 2, gives y = 2 + 8 * 28 / 9 = 26.
    const struct {
        int16_t prices[PRICE_DAYS];
        const char *points;
    } cases[] = {
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         "2,30 13,26 25,23 37,20 49,17 60,14 72,11 84,8 96,5 108,2"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         "2,2 13,5 25,8 37,11 49,14 60,17 72,20 84,23 96,26 108,30"},
        {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
         "2,16 13,16 25,16 37,16 49,16 60,16 72,16 84,16 96,16 108,16"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(
            has(scoreboard_chart(c.prices, "X"), "points=\"" + std::string(c.points) + "\""))
            << scoreboard_chart(c.prices, "X");
    // The spread from -3 to 32767 is 32770, more than int16_t holds, so the scaling has to be done
    // in int. The label carries a "<" to show that it is escaped.
    int16_t crashed[PRICE_DAYS] = {0, -3, 5, 5, 5, 5, 5, 5, 5, 32767};
    std::string chart = scoreboard_chart(crashed, "A<B");
    EXPECT_TRUE(has(chart, "A&lt;B ten-day prices: 32767, 5, 5, 5, 5, 5, 5, 5, -3, 0, highest "
                           "32767, lowest -3"));
}

// The published JSON and 'top --format json' as their schemas in dist/ lay them out, checked
// by a JSON Schema validator (python3-jsonschema); a document the schema must refuse shows
// that the validator ran.
TEST(ScoreboardSchema, PublishedJsonMatchesItsSchema) {
    const char *source = getenv("VTX_SOURCE_DIR");
    ASSERT_NE(nullptr, source) << "VTX_SOURCE_DIR names the source folder";
    ScopedWorkDir work;
    write_board();
    std::string out;
    // These files come from a board with a market.dat; the later run into fresh covers the board
    // without one.
    ASSERT_EQ(0, scoreboard("web", false, &out));
    CtlOptions options;
    options.format = FORMAT_JSON;
    options.count = 3;
    ASSERT_EQ(0, run(ctl_top, options, &out));
    put_text("top.json", out);
    unlink("market.dat");   // before the first session: no date, the built-in companies
    // A second folder keeps the files in web for the checks below. market.plr is still there, so
    // only the market falls back to its defaults.
    ASSERT_EQ(0, scoreboard("fresh", false, &out));
    // The net worth of -1 is a value the ranking leaves out, as it does with the player at -40 in
    // write_board.
    put_text("refused.json", "{\"schema_version\": 1, \"board\": \"B\", \"game_date\": null, "
                             "\"generated\": \"2027-01-02T04:20:44Z\", \"ranking\": "
                             "[{\"rank\": 1, \"name\": \"X\", \"net_worth\": -1}]}\n");
    const struct {
        const char *schema, *document;
        int valid;
    } cases[] = {
        {"scores", "web/scores.json", 1},   {"market", "web/market.json", 1},
        {"scores", "top.json", 1},          {"scores", "fresh/scores.json", 1},
        {"market", "fresh/market.json", 1}, {"scores", "refused.json", 0},
    };
    for (const auto &c : cases) {
        // With -c, Python's sys.argv[1] is the first argument after the script: the schema. The
        // document follows as sys.argv[2], and validate takes them the other way round, document
        // first. For the document that must be refused, the expected traceback is discarded.
        std::string command = std::string("/usr/bin/python3 -c 'import json, sys, jsonschema; "
                                          "jsonschema.validate(json.load(open(sys.argv[2])), "
                                          "json.load(open(sys.argv[1])))' '") +
                              source + "/dist/" + c.schema + ".schema.json' " + c.document +
                              (c.valid ? "" : " 2>/dev/null");
        // system returns a wait status, not an exit code, so it is unpacked first. An uncaught
        // Python exception exits with 1, also when jsonschema cannot be imported, so the refused
        // document means something only together with the valid ones, which need 0.
        int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(c.valid ? 0 : 1, WEXITSTATUS(status)) << c.document;
    }
}

}   // namespace

namespace {

// The command line: DIR is where the sysop stands, also with --dir naming the game.
TEST(Scoreboard, CommandLine) {
    // The game's files go into a subfolder and the commands run from its parent, so the current
    // folder and the game's folder differ.
    ScopedWorkDir work;
    ASSERT_EQ(0, mkdir("game", 0700));
    ASSERT_EQ(0, chdir("game"));
    write_board();
    ASSERT_EQ(0, chdir(".."));
    // Status 2 marks a command line that was not accepted. The one accepted command comes last,
    // and its files are examined after the loop.
    const struct {
        std::vector<std::string> args;
        int status;
        const char *said;   // on standard error
    } cases[] = {
        {{"scoreboard"}, 2, "scoreboard needs a directory"},
        {{"scoreboard", "web", "more"}, 2, "unexpected argument 'more' for scoreboard"},
        {{"top", "--initials"}, 2, "unknown option '--initials' for top"},
        {{"--dir", "game", "scoreboard", "web", "--initials"}, 0, ""},
    };
    for (const auto &c : cases) {
        // The pointers refer to strings owned by the case table, which outlives the call. The
        // casts are needed because main-style arguments are not const.
        std::vector<char *> argv = {const_cast<char *>("marketctl")};
        for (const std::string &a : c.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = marketctl_main((int)argv.size(), argv.data());
        ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.status, status) << c.args.back() << ": " << err;
        EXPECT_TRUE(has(err, c.said)) << err;
        ASSERT_EQ(0, chdir(work.path()));   // --dir moved into the game
    }
    // The shortened name shows that --initials travelled from the command line to the published
    // file.
    EXPECT_TRUE(has(read_text("web/scores.json"), "\"name\": \"ANN C.\""));
    // DIR must be taken from the starting folder even though --dir moves the process, so web
    // stands beside game and not inside it.
    EXPECT_FALSE(file_exists("game/web"));
}

}   // namespace
