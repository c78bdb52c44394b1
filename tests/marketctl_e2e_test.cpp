// marketctl on game directories made by real sessions of the game: damage, an interrupted
// save and a duplicated name reported and repaired, after which the game plays on them; the
// ranking in every format equal to the game's own bulletin; a new season refused while a
// caller is on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "common/data_lock.h"
#include "common/journal.h"
#include "common/league/league_keys.h"
#include "common/os_calls_double.h"
#include "common/market_file.h"
#include "common/player_block.h"
#include "tests/fixtures/game_fixture.h"
#include "tests/kit/cp437.h"

namespace {

using game::GameDir;
using game::Play;

// What one run left behind. The two streams are kept apart, so a test can demand that a complaint
// came on stderr and a listing on stdout.
struct CtlRun {
    int status;           // exit status, -1 when it did not exit
    std::string out, err;
};

// Runs build/marketctl with the arguments in the game directory.
CtlRun marketctl(const GameDir &dir, const std::vector<std::string> &args) {
    // The output goes to files, not pipes, so the child can write any amount before the parent
    // reads. The files lie in a folder of their own, which leaves the game directory holding only
    // what marketctl and the game put there.
    kit::TempDir outputs("vtx-ctl-out");
    std::string out_path = outputs.file("out"), err_path = outputs.file("err");
    // Empties the stdio buffers first, so the child does not start with a copy of text the parent
    // has still to write.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Failures before or at the exec leave by _exit with 126 or 127, apart from the 0, 1 and 2
        // the tests expect of marketctl. A plain exit would run the test program's own exit
        // handlers in the child.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.path().c_str()) != 0)
            _exit(126);
        std::string program = kit::build_dir() + "/marketctl";
        // The vector holds bare pointers into program and args, so both must stay unchanged until
        // execv has taken them.
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    CtlRun run;
    // A child that was killed, or that could not be waited for, gives -1, which matches no status
    // a test asks for.
    run.status = waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only once the child has been waited for, when its output is complete.
    run.out = kit::read_file(out_path);
    run.err = kit::read_file(err_path);
    return run;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// A new caller's whole session: sign-on, graphics mode, the new-player text, the main
// menu, and out again.
::testing::AssertionResult play_new_player(const GameDir &dir, const std::string &name) {
    Play p(game::remote_options(dir, name));
    ::testing::AssertionResult r = p.start();
    // Each step runs only while r is still a success, so the first failure is the one returned,
    // with its own message.
    if (r)
        r = p.steps({{"Press [ENTER] to continue...", "\r"}});
    if (r)
        r = p.after_sign_on_to_main_menu(false);
    if (r)
        r = p.quit();
    // r is tested first, so a session that failed on the way is not waited for here, and its
    // message is not replaced by this one.
    if (r && p.wait_for_exit() != 0)
        r = ::testing::AssertionFailure() << name << ": the session did not end well";
    return r;
}

// A known caller's session to the main menu and out.
::testing::AssertionResult play_known_player(const GameDir &dir, const std::string &name) {
    // Differs from play_new_player only in the way to the main menu. The name must already have a
    // record in market.plr.
    Play p(game::remote_options(dir, name));
    ::testing::AssertionResult r = p.known_to_main_menu();
    if (r)
        r = p.quit();
    if (r && p.wait_for_exit() != 0)
        r = ::testing::AssertionFailure() << name << ": the session did not end well";
    return r;
}

// The game directory after two new callers played.
void played_by_two(GameDir *dir) {
    // The order matters: Anne becomes the first record, and the damage cases below change and
    // check players[0] as hers.
    ASSERT_TRUE(play_new_player(*dir, "Anne Arbor"));
    ASSERT_TRUE(play_new_player(*dir, "Ben Bayou"));
    ASSERT_EQ(2u, game::read_players_file(dir->file("market.plr")).size());
}

// Keeps the first size bytes and drops the rest, like a write that stopped part way.
void cut_file(const std::string &path, size_t size) {
    ASSERT_EQ(0, truncate(path.c_str(), (off_t)size));
}

// A copy of the game killed after the first write of a change (market.dat rewritten, the
// player's record not yet): Anne's cash to 4242 and the general trend to 2.
void interrupted_save(const GameDir &dir) {
    // The work is done in a child because it has to die in the middle of the commit. Its change of
    // directory, its lock and its switched system calls go with it, and the parent's stay as they
    // were.
    int rc = fork();
    if (rc == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(1);
        DataLock lock;
        data_lock_init(&lock);
        // The change is made under the exclusive lock, as a real save is. Each early exit has its
        // own number, but any normal exit fails the test, since the parent accepts only death by a
        // signal.
        if (data_lock_take(&lock, DATA_EXCLUSIVE, 5000) != DATA_LOCK_OK)
            _exit(2);
        static Market image;
        if (!game::read_market_file("market.dat", &image))
            _exit(3);
        std::vector<Player> players = game::read_players_file("market.plr");
        static unsigned char market_before[MARKET_FILE_SIZE], market_after[MARKET_FILE_SIZE];
        static unsigned char player_before[PLAYER_FILE_SIZE], player_after[PLAYER_FILE_SIZE];
        // Each record is encoded once before its field is changed and once after, because the
        // journal is given both images. Encoding the first one later would make the two equal.
        market_encode(&image, market_before);
        image.general_trend = 2;
        market_encode(&image, market_after);
        player_encode(&players[0], player_before);
        players[0].cash = 4242;
        player_encode(&players[0], player_after);
        JournalChange change;
        journal_change_init(&change);
        // The new bytes come first and the old ones second, each with its size. The market is
        // added before the player, and the stop after the first file write therefore falls between
        // the two.
        journal_add(&change, JOURNAL_MARKET, 0, market_after, MARKET_FILE_SIZE, market_before,
                    MARKET_FILE_SIZE);
        journal_add(&change, JOURNAL_PLAYERS, 0, player_after, PLAYER_FILE_SIZE, player_before,
                    PLAYER_FILE_SIZE);
        // The double is switched in only now, so the lock and the reads above went through the
        // ordinary calls and the stop can strike only within journal_commit.
        os_calls_use(&OS_DOUBLE_CALLS);
        os_double.stop_step = JOURNAL_STEP_FILE_WRITTEN;
        journal_commit(&change);
        // Reached only when the commit returned, that is when the stop did not happen. The parent
        // then sees a normal exit and fails.
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(rc, waitpid(rc, &status, 0));
    // Proof that the child was cut off inside the commit and did not leave by one of its exits.
    ASSERT_TRUE(WIFSIGNALED(status));
}

// The two sessions are played once and their files kept as bytes. Every case starts from those
// bytes in a directory of its own, so no damage or repair carries over to the next.
TEST(MarketctlOnPlayedFiles, EachDamageIsReportedRepairedAndTheGamePlaysOn) {
    GameDir played;
    played_by_two(&played);
    const std::string market_bytes = played.read("market.dat");
    const std::string player_bytes = played.read("market.plr");

    // One row for each damage: a label, the function that does it, the text check must print after
    // PROBLEM, and the text repair must print. The lambdas capture nothing, which is what lets
    // them be plain function pointers.
    const struct {
        const char *what;
        void (*damage)(GameDir *);
        const char *found;
        const char *repaired;
    } cases[] = {
        {"cut market.dat", [](GameDir *d) { cut_file(d->file("market.dat"), 5000); },
         "market.dat: cut short at 5000 of 7958 bytes",
         "market.dat: made whole from 5000 bytes: 7 companies kept"},
        {"partial record",
         [](GameDir *d) {
             // The first 100 bytes of the file are added again at its end. That is less than one
             // record, so the two whole records before them must survive.
             std::string bytes = d->read("market.plr");
             d->write("market.plr", bytes + bytes.substr(0, 100));   // a save cut short
         },
         "market.plr: a partial record of 100 bytes at the end",
         "market.plr: the partial record of 100 bytes at the end cut off"},
        {"duplicated name",
         [](GameDir *d) {
             // The copy goes in third and differs from Anne's record in the case of its name and
             // in its date. The expected texts count records from 1, so players[0] is record 1 and
             // the copy is record 3.
             std::vector<Player> players = game::read_players_file(d->file("market.plr"));
             Player copy = players[0];
             game::set_text(copy.name, NAME_SIZE, "anne arbor");
             game::set_text(copy.last_played, DATE_SIZE, game::today_text(3));
             players.push_back(copy);
             ASSERT_EQ(0, game::write_players_file(d->file("market.plr"), players));
             // As when two copies made the record: each took its shares from the market.
             Market m;
             ASSERT_TRUE(game::read_market_file(d->file("market.dat"), &m));
             // Takes the copy's holdings off what is available, company by company and kind by
             // kind, so that shares held and shares available keep the same sum with the extra
             // record in the file.
             for (int k = 0; k < COMPANY_COUNT; k++)
                 for (int t = 0; t < KIND_COUNT; t++)
                     m.companies[k].available[t] -= copy.holdings[k].held[t];
             ASSERT_EQ(0, game::write_market_file(d->file("market.dat"), m));
         },
         "market.plr: the name \"Anne Arbor\" is stored 2 times (records 1, 3)",
         "market.plr: record 3 (anne arbor) dropped: the name is kept in record 1, played last"},
        {"interrupted save", [](GameDir *d) { interrupted_save(*d); },
         "market.jnl: an unfinished change left by a killed copy (whole: repair applies it)",
         "market.jnl: the unfinished change was whole and has been applied"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the two data files are put in, so anything else found here later was made by the
        // damage, marketctl or the game in this case.
        GameDir dir;
        dir.write("market.dat", market_bytes);
        dir.write("market.plr", player_bytes);
        c.damage(&dir);

        CtlRun check = marketctl(dir, {"check"});
        // check answers 1 when it has found a problem and 0 when it has found none, so the status
        // alone tells the two apart. repair answers 0 once it has mended the files.
        EXPECT_EQ(1, check.status) << check.out << check.err;
        EXPECT_TRUE(has(check.out, std::string("PROBLEM ") + c.found)) << check.out;
        CtlRun repair = marketctl(dir, {"repair"});
        EXPECT_EQ(0, repair.status) << repair.out << repair.err;
        EXPECT_TRUE(has(repair.out, c.repaired)) << repair.out;
        EXPECT_TRUE(has(repair.out, "Backup in backup-")) << repair.out;
        // A second check reads the files afresh, so the repair is not judged by its own report
        // alone.
        CtlRun again = marketctl(dir, {"check"});
        EXPECT_EQ(0, again.status) << again.out;
        EXPECT_TRUE(has(again.out, "No problems found.")) << again.out;

        // The same result holds for all four cases: two records with Anne first. The partial
        // record and the copy are gone, and damage to the market alone has cost no player.
        std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
        ASSERT_EQ(2u, players.size());
        EXPECT_EQ("Anne Arbor", game::name_of(players[0]));
        // The trend of 2 was already in market.dat when the child died, but the cash of 4242 was
        // only in the journal. Finding both shows that the change was completed and not undone.
        if (std::string(c.what) == "interrupted save") {
            Market m;
            ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &m));
            EXPECT_EQ(2, m.general_trend);
            EXPECT_EQ(4242, players[0].cash);
        }
        // The game takes the repaired files: a known caller plays and leaves them sound.
        EXPECT_TRUE(play_known_player(dir, "Anne Arbor"));
        // Checked once more after the session, since the game has written the files itself by now.
        EXPECT_EQ(0, marketctl(dir, {"check"}).status);
        EXPECT_EQ(std::string::npos, dir.read("market.err").find("Error")) << dir.read("market.err");
    }
}

// One row of a ranking in a form common to the bulletin and the four formats, so that they can be
// compared field by field.
struct Ranked {
    std::string name;   // UTF-8
    long worth;
};

// Turns each CP437 byte into its code point and appends that as UTF-8. The loop variable is
// unsigned so that bytes from 0x80 up do not turn negative: 0x81 must come out as U+00FC.
std::string utf8_of(const std::string &cp437) {
    std::string out;
    for (unsigned char c : cp437)
        kit::utf8_append(out, kit::cp437_code_point(c));
    return out;
}

// Takes off trailing blanks only, the padding of a column. Blanks inside a name stay.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// market.bul's list: "       NAME" and "        %8ld" on each line after the rule.
std::vector<Ranked> bulletin_list(const std::string &bulletin) {
    std::vector<Ranked> out;
    // Finds the last five dashes of the rule and its line end, six characters in all, which is why
    // the list starts at 6 past the match. Without a rule the list is empty, and the caller's
    // count of ten then fails.
    size_t at = bulletin.find("-----\n");
    if (at == std::string::npos)
        return out;
    for (at += 6; at < bulletin.size();) {
        size_t end = bulletin.find('\n', at);
        std::string line = bulletin.substr(at, end - at);
        at = end + 1;
        // The number is right-aligned, so the last blank on the line stands just before it, even
        // when the name has blanks of its own. The name runs from column 7 to that blank, less its
        // padding.
        size_t last = line.find_last_of(' ');
        out.push_back({utf8_of(trimmed(line.substr(7, last - 7))), std::atol(line.c_str() + last + 1)});
    }
    return out;
}

// The rows of marketctl top's output, read back in each format's own way.
std::vector<Ranked> top_list(const std::string &out, const std::string &format) {
    // Each format is taken apart separately, but all give name and worth in the order printed, so
    // the caller can compare by position and ties are checked as well.
    std::vector<Ranked> list;
    if (format == "text" || format == "ansi") {
        std::string plain;   // escape sequences out
        for (size_t i = 0; i < out.size(); i++) {
            if (out[i] == '\x1b') {
                // Skips to the letter that ends the sequence, and the loop's own step then passes
                // that letter. ESC [1;33m followed by X leaves only X.
                while (i < out.size() && !isalpha((unsigned char)out[i]))
                    i++;
                continue;
            }
            plain += out[i];
        }
        // Starts after the first line end. If there is none, find gives npos, adding 1 wraps it to
        // 0, and the whole text is looked through.
        size_t at = plain.find('\n') + 1;   // after the heading
        while (at < plain.size()) {
            size_t end = plain.find('\n', at);
            std::string line = plain.substr(at, end - at);
            at = end == std::string::npos ? plain.size() : end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t rank_end = line.find_first_not_of(' ');
            // A row is known by its rank: the first character that is not a blank must be a digit.
            if (rank_end == std::string::npos || !isdigit((unsigned char)line[rank_end]))
                continue;   // a title or a rule
            // Goes past the rank to the first blank after it, then to the next character that is
            // not one. In a row like " 1  ANNE ARBOR   5000" the rank is at 1, the name at 4 and
            // the last blank at 16, so the cut is the name with two blanks, which trimmed removes.
            size_t name_at = line.find_first_not_of(' ', line.find(' ', rank_end));
            size_t last = line.find_last_of(' ');
            std::string name = trimmed(line.substr(name_at, last - name_at));
            // Only the ansi output still carries CP437 bytes. The text output is compared as it
            // stands, as UTF-8.
            list.push_back({format == "ansi" ? utf8_of(name) : name, std::atol(line.c_str() + last + 1)});
        }
    } else {
        // The name is what stands between these two marks, and the worth follows the second. In
        // the HTML the worth's cell has a class, so the opening mark does not match there and a
        // row is not counted twice.
        const std::string open = format == "json" ? "\"name\": \"" : "</td><td>";
        const std::string close = format == "json" ? "\", \"net_worth\": " : "</td><td class=\"number\">";
        for (size_t at = out.find(open); at != std::string::npos; at = out.find(open, at)) {
            at += open.size();
            size_t end = out.find(close, at);
            std::string name = out.substr(at, end - at), plain;
            for (size_t i = 0; i < name.size(); i++) {   // the escapes the names below use
                // Each branch moves i on by the length of the escape less one, as the loop adds
                // the last step: "&amp;" has 5 characters, so 4. One pass from the left decodes
                // each escape once, so "&amp;lt;" becomes "&lt;" and not "<".
                if (name.compare(i, 5, "&amp;") == 0) { plain += '&'; i += 4; }
                else if (name.compare(i, 4, "&lt;") == 0) { plain += '<'; i += 3; }
                else if (name.compare(i, 4, "&gt;") == 0) { plain += '>'; i += 3; }
                else if (name.compare(i, 6, "&quot;") == 0) { plain += '"'; i += 5; }
                else if (name.compare(i, 2, "\\\"") == 0) { plain += '"'; i += 1; }
                else plain += name[i];
            }
            // atol stops at the first character that is not a digit, so the markup after the
            // number does no harm.
            list.push_back({plain, std::atol(out.c_str() + end + close.size())});
        }
    }
    return list;
}

TEST(MarketctlOnPlayedFiles, TopInEveryFormatIsTheBulletinsRanking) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    // The rows are picked to be awkward: equal worths in groups of two and four, quotes, an
    // ampersand and angle brackets that JSON or HTML must escape, CP437 bytes, a zero and a
    // negative worth. The escape in the fourth name ends before R only because R is not a hex
    // digit; a letter from A to F there would be read as part of it.
    const struct { const char *name; int32_t worth; } rows[] = {
        {"ANNE ARBOR", 5000}, {"BEN \"BIG\" BAYOU", 9100}, {"CORA & <COVE>", 5000},
        {"J\x81RGEN \xC4\xCD", 9100}, {"NED NEGATIVE", -30}, {"ZED ZERO", 0},
        {"FRED FJORD", 2500}, {"GINA GULF", 2500}, {"HAL HARBOR", 12000}, {"IDA ISLE", 70},
        {"JOE JETTY", 2500}, {"KAY KEY", 2500},
    };
    std::vector<Player> players;
    for (const auto &r : rows) {
        Player p = game::player_record(r.name, image, 1000);
        // Set straight into the record, whatever the cash and holdings come to, so that the ties
        // are exact.
        p.net_worth = r.worth;
        players.push_back(p);
    }
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), players));
    ASSERT_TRUE(play_new_player(dir, "Lou Lagoon"));   // the session end writes market.bul
    std::vector<Ranked> expected = bulletin_list(dir.read("market.bul"));
    ASSERT_EQ(10u, expected.size()) << dir.read("market.bul");

    // Compared place by place, so each format must also put players of equal worth in the
    // bulletin's order.
    for (const char *format : {"text", "ansi", "json", "html"}) {
        SCOPED_TRACE(format);
        CtlRun top = marketctl(dir, {"top", "--format", format});
        ASSERT_EQ(0, top.status) << top.err;
        std::vector<Ranked> listed = top_list(top.out, format);
        ASSERT_EQ(expected.size(), listed.size()) << top.out;
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(expected[i].name, listed[i].name) << i;
            EXPECT_EQ(expected[i].worth, listed[i].worth) << i;
        }
    }
    // Longer lists rank on by the same rule: the bulletin's ten first, then the poorer.
    CtlRun all = marketctl(dir, {"top", "20"});
    std::vector<Ranked> listed = top_list(all.out, "text");
    // The twelve rows above and Lou's record make 13, and NED NEGATIVE is left out, which gives
    // 12. ZED ZERO stays in: a worth of nothing is still ranked.
    ASSERT_EQ(12u, listed.size()) << all.out;   // not the negative net worth
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(expected[i].name, listed[i].name) << i;
    EXPECT_EQ("ZED ZERO", listed.back().name);
}

TEST(MarketctlOnPlayedFiles, ResetIsRefusedWhileASessionRuns) {
    GameDir dir;
    played_by_two(&dir);
    // The bytes are kept from before the session, to show that a refused reset has changed neither
    // file.
    const std::string market_bytes = dir.read("market.dat");
    const std::string player_bytes = dir.read("market.plr");
    {
        // The inner block ends the Play object before the second reset, which must find no session
        // running.
        Play p(game::remote_options(dir, "Anne Arbor"));
        ASSERT_TRUE(p.start());
        // Waiting for this text makes sure the session is really under way when the reset is
        // tried.
        ASSERT_TRUE(p.await("Remember to set your Num Lock key..."));
        CtlRun reset = marketctl(dir, {"reset"});
        EXPECT_EQ(1, reset.status) << reset.out << reset.err;
        EXPECT_TRUE(has(reset.err, "a session is running")) << reset.err;
        EXPECT_EQ(market_bytes, dir.read("market.dat"));
        EXPECT_EQ(player_bytes, dir.read("market.plr"));
        ASSERT_TRUE(p.steps({{"Press [ENTER] to continue...", "\r"},
                             {"KIT TITLE SCREEN", nullptr},
                             {"Press [ENTER] to continue...", nullptr}}));
        ASSERT_TRUE(p.title_to_main_menu());
        ASSERT_TRUE(p.quit());
        EXPECT_EQ(0, p.wait_for_exit());
    }
    // With the session over the same command goes through. The player file is emptied, and the two
    // records must turn up in the named backup folder.
    CtlRun reset = marketctl(dir, {"reset", "--players", "--backup-dir", "season-1"});
    EXPECT_EQ(0, reset.status) << reset.out << reset.err;
    EXPECT_EQ(0u, game::read_players_file(dir.file("market.plr")).size());
    EXPECT_EQ(2u, game::read_players_file(dir.file("season-1/market.plr")).size());
    // The next season's first caller is a new player.
    EXPECT_TRUE(play_new_player(dir, "Anne Arbor"));
}

// A listing whose reader has stopped reading keeps no lock meanwhile: a copy of the game
// saves all the same, and the listing then goes on to its end, the saved record as saved.
TEST(MarketctlOnPlayedFiles, PlayersWaitingOnItsReaderLetsTheGameSave) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    std::vector<Player> players;
    for (int i = 0; i < 3000; i++)   // many times what a pipe holds
        players.push_back(game::player_record("PLAYER " + std::to_string(i + 1), image, 1000));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), players));

    int out[2];
    ASSERT_EQ(0, pipe(out));
    fflush(nullptr);
    pid_t lister = fork();
    if (lister == 0) {
        if (dup2(out[1], 1) < 0 || chdir(dir.path().c_str()) != 0)
            _exit(126);
        std::string program = kit::build_dir() + "/marketctl";
        execl(program.c_str(), program.c_str(), "players", (char *)nullptr);
        _exit(127);
    }
    // The parent gives up its write end so that the read loop below meets the end of the file when
    // the lister exits. It does so before the second fork, or the saver would inherit that end
    // too.
    close(out[1]);
    // Until the pipe is full: the listing cannot go on before it is read.
    int capacity = fcntl(out[0], F_GETPIPE_SZ);
    int waiting = 0;
    // Looks every 10 ms, for 20 seconds at most, until the pipe is within 4096 bytes of full. The
    // margin is there because a writer can block with some room left: of 65536 bytes, 61440 are
    // enough.
    for (int waited = 0; waited < 20000 && waiting < capacity - 4096; waited += 10) {
        usleep(10000);
        ASSERT_EQ(0, ioctl(out[0], FIONREAD, &waiting));
    }
    // Tells a full pipe from a wait that ran out, after which the rest would prove nothing.
    ASSERT_GE(waiting, capacity - 4096);

    // A save of the last player, as a copy of the game makes it: under market.lck, exclusive.
    fflush(nullptr);
    pid_t saver = fork();
    if (saver == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(1);
        DataLock lock;
        data_lock_init(&lock);
        // This is the point of the test: if the blocked listing still held the lock, the exclusive
        // one could not be had and the child would exit with 2.
        if (data_lock_take(&lock, DATA_EXCLUSIVE, 10000) != DATA_LOCK_OK)
            _exit(2);
        Player last = players.back();
        last.cash = 424242;
        unsigned char bytes[PLAYER_FILE_SIZE];
        player_encode(&last, bytes);
        int fd = open("market.plr", O_WRONLY);
        // Record 3000 starts after 2999 whole records. Only its bytes are overwritten, so the file
        // keeps its size and the other players their data.
        off_t at = (off_t)(players.size() - 1) * PLAYER_FILE_SIZE;
        bool saved = fd >= 0 && pwrite(fd, bytes, PLAYER_FILE_SIZE, at) == PLAYER_FILE_SIZE;
        data_lock_release(&lock);
        _exit(saved ? 0 : 3);
    }
    int status = 0;
    // The pipe is left unread until the saver has ended. Reading sooner would let the listing run
    // on, and the save might then succeed only because the lister had finished.
    ASSERT_EQ(saver, waitpid(saver, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save waited in vain";

    std::string listed;
    char buffer[65536];
    ssize_t n;
    // Drains the pipe to its end, which also lets the lister go on and exit. Waiting for it before
    // this would hang.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        listed.append(buffer, (size_t)n);
    close(out[0]);
    ASSERT_EQ(lister, waitpid(lister, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One line for each player and one more, so no record was lost or listed twice around the
    // save.
    EXPECT_EQ(players.size() + 1, (size_t)std::count(listed.begin(), listed.end(), '\n'));
    size_t last = listed.rfind("PLAYER 3000 ");
    ASSERT_NE(std::string::npos, last) << listed.substr(listed.size() - 500);
    // The last record was far from being printed when the pipe filled, so the listing must show
    // the cash saved meanwhile and not the value it had at the start.
    EXPECT_TRUE(has(listed.substr(last), "       424242  ")) << listed.substr(last);
}

TEST(MarketctlUsage, MistakesGiveOneLineAndStatusTwo) {
    GameDir dir;
    // Besides unknown commands and missing or surplus arguments, the rows hold values of the right
    // kind that are still refused: key names with a slash, a leading dot or a leading dash, names
    // that are too long, a day 32, a month in small letters and a season 0.
    const std::vector<std::vector<std::string>> mistakes = {
        {},
        {"frobnicate"},
        {"top", "zero"},
        {"top", "0"},
        {"top", "--format", "pdf"},
        {"repair", "--players"},
        {"backup"},
        {"check", "extra"},
        {"--dir"},
        {"league"},
        {"league", "sign", "x"},
        {"league", "keygen"},
        {"league", "keygen", "../x"},
        {"league", "keygen", ".hidden"},
        {"league", "keygen", "-x"},
        {"league", "keygen", "a", "b"},
        {"league", "keygen", std::string(65, 'k')},
        {"league", "init", "--key", "k"},
        {"league", "init", "North"},
        {"league", "init", std::string(32, 'n'), "--key", "k"},
        {"league", "init", "North", "--key", "k", "--season", "0"},
        {"league", "add", "ALPHA", "a.pub"},
        {"league", "add", "AL-PHA", "a.pub", "out"},
        {"league", "publish", "--date", "Jan 32 2027"},
        {"league", "publish", "--date", "jan 05 2027"},
        {"league", "publish", "today"},
        {"league", "status", "--new-season"},
        {"league", "top", "0"},
        {"league", "top", "--format", "pdf"},
        {"league", "top", "5", "6"},
        {"league", "intake", "inbox"},
    };
    for (const auto &args : mistakes) {
        // The arguments joined up, to show in a failure message which row it was.
        std::string shown;
        for (const std::string &a : args)
            shown += a + " ";
        CtlRun run = marketctl(dir, args);
        EXPECT_EQ(2, run.status) << shown;
        EXPECT_TRUE(has(run.err, "\nTry 'marketctl --help'.\n")) << shown << run.err;
        // Two line ends in all: the message on one line and the hint on the next. A mistake that
        // printed the whole help would fail here.
        EXPECT_EQ(2, std::count(run.err.begin(), run.err.end(), '\n')) << shown << run.err;
    }
    for (const char *command : {"check", "repair", "players", "top", "reset", "backup", "league"}) {
        CtlRun help = marketctl(dir, {command, "--help"});
        EXPECT_EQ(0, help.status) << command;
        EXPECT_TRUE(has(help.out, std::string("Usage: marketctl ") + command)) << help.out;
    }
    EXPECT_FALSE(dir.has("market.lck"));   // help and mistakes touch nothing
    // A refused keygen must not leave a key behind either. The pair named a would come from the
    // call with two names, if it had acted on the first before counting.
    for (const char *name : {"x.key", "-x.key", "a.key", "a.pub"})
        EXPECT_FALSE(dir.has(name)) << name;
}

// The mask drops the file type and keeps the permission bits. A missing file gives -1, which
// equals no mode.
int file_mode(const std::string &path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (int)(status.st_mode & 07777) : -1;
}

// The key line of a key file (the line after the comment).
std::string key_line(const std::string &text) {
    size_t start = text.find('\n') + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(MarketctlLeague, KeygenWritesAPairOnceAndNeverShowsTheSecret) {
    GameDir dir;
    CtlRun run = marketctl(dir, {"league", "keygen", "coord"});
    ASSERT_EQ(0, run.status) << run.err;
    // Exact modes: the secret key for its owner alone, the public one readable by everybody.
    EXPECT_EQ(0600, file_mode(dir.file("coord.key")));
    EXPECT_EQ(0644, file_mode(dir.file("coord.pub")));
    LeaguePublicKey public_key, secret_half;
    LeagueSecretKey secret_key;
    ASSERT_EQ(LEAGUE_KEY_OK, league_read_public_key(dir.file("coord.pub").c_str(), &public_key));
    ASSERT_EQ(LEAGUE_KEY_OK, league_read_secret_key(dir.file("coord.key").c_str(), &secret_key));
    // Despite its name, secret_half receives the public key worked out from the secret one. Its
    // match with the key in coord.pub shows that the two files are a pair.
    league_public_half(&secret_key, &secret_half);
    EXPECT_EQ(0, memcmp(public_key.bytes, secret_half.bytes, LEAGUE_PUBLIC_KEY_SIZE));
    // Two hex digits for each byte of the id, and the closing null.
    char id[2 * LEAGUE_KEY_ID_SIZE + 1];
    league_key_id_text(&public_key, id);
    EXPECT_TRUE(has(run.out, std::string("coord.pub: the public key, id ") + id)) << run.out;
    std::string secret = dir.read("coord.key"), secret_hex = key_line(secret);
    // 128 hex digits are 64 bytes. The first 64 digits are looked for below in two pieces of 32,
    // so that showing just one of the pieces is caught too.
    ASSERT_EQ(128u, secret_hex.size());
    // Neither half of the secret key's seed shows anywhere the program wrote.
    for (const std::string &part : {secret_hex.substr(0, 32), secret_hex.substr(32, 32)})
        EXPECT_FALSE(has(run.out + run.err, part));

    // Again, or with one of the two names taken: refused, nothing changed or added.
    std::string published = dir.read("coord.pub");
    // The same name a second time must fail and leave both files byte for byte as they were, since
    // a new pair would make the key already given out worthless.
    CtlRun again = marketctl(dir, {"league", "keygen", "coord"});
    EXPECT_EQ(1, again.status);
    EXPECT_TRUE(has(again.err, "coord.key already exists")) << again.err;
    EXPECT_EQ(secret, dir.read("coord.key"));
    EXPECT_EQ(published, dir.read("coord.pub"));
    // Here only the public name is taken, and by a file that is no key. The secret key must not
    // appear either, so both names have to be free before anything is left under one of them.
    dir.write("board.pub", "someone else's\n");
    EXPECT_EQ(1, marketctl(dir, {"league", "keygen", "board"}).status);
    EXPECT_FALSE(dir.has("board.key"));
    EXPECT_EQ("someone else's\n", dir.read("board.pub"));

    // --dir names the folder the pair goes to.
    ASSERT_EQ(0, mkdir(dir.file("keys").c_str(), 0700));
    // The folder is given relative to the directory the program runs in, and the option stands
    // before the command. The pair must be there and not also in the directory itself.
    EXPECT_EQ(0, marketctl(dir, {"--dir", "keys", "league", "keygen", "north"}).status);
    EXPECT_TRUE(dir.has("keys/north.key") && dir.has("keys/north.pub"));
    EXPECT_FALSE(dir.has("north.key"));
}

}  // namespace
