// repair: each mend, the backup before it, and what it leaves alone.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <dirent.h>

#include "common/data_lock.h"
#include "common/journal.h"
#include "common/os_calls_double.h"
#include "common/player_block.h"
#include "marketctl/ctl_test_support.h"
#include "marketctl/inspect.h"

namespace {

using namespace ctltest;

// Lists the entries of the current folder whose names start with "backup-", in whatever order
// readdir gives them. The tests therefore check that there is exactly one before they use
// backups[0]. A folder that cannot be opened gives an empty list, because readdir is then skipped.
std::vector<std::string> backup_dirs() {
    std::vector<std::string> found;
    DIR *d = opendir(".");
    while (struct dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).rfind("backup-", 0) == 0)
            found.push_back(e->d_name);
    if (d)
        closedir(d);
    return found;
}

// Runs the inspection behind the tests' "is it sound now" question on the files in the current
// folder, with today as the date, and returns its problem count. Repair's own output is not
// consulted, so a repair that claims success but leaves damage still fails. The Inspection is
// static, so successive calls reuse one object.
int problems_now() {
    static Inspection in;
    inspect_files(&in, today().c_str());
    return in.problems;
}

// A partial record and a name stored twice, mended in one go: the record played last stays,
// the other's holdings go back to the market, and the files as they were are in the backup.
TEST(Repair, CutsThePartialRecordAndKeepsTheNamePlayedLast) {
    ScopedWorkDir dir;
    // Records 1 and 3 carry one name in two spellings: case and a trailing space do not make them
    // different players. Record 1 was last played in 2020 and record 3 today, so record 3 is the
    // one to stay.
    std::vector<Player> players = {player("ANNE ARBOR", "Jan 05 2020", 100),
                                   player("BEN BAYOU", today(), 200),
                                   player("Anne Arbor ", today(), 300)};
    // These 70 common and 9 short shares belong to the record that will be dropped, so both
    // amounts must come back as available units. The 5 common of record 3 must stay out: giving
    // those back too would show as +75 instead of +70 for the first company.
    players[0].holdings[0].held[COMMON] = 70;
    players[0].holdings[2].short_shares = 9;
    players[2].holdings[0].held[COMMON] = 5;
    // Balanced against all three records, the duplicate included, so the image is the baseline
    // from which the returned units are measured.
    Market image = balanced_market(players);
    write_market_file(image);
    // The second argument adds 200 bytes after the three whole records, which is the partial
    // record repair has to cut.
    write_players(players, 200);
    // Taken before the repair runs: the backup must match these bytes, partial record and
    // duplicate included.
    std::vector<unsigned char> old_players = file_bytes("market.plr");
    std::vector<unsigned char> old_market = file_bytes("market.dat");

    std::string out;
    EXPECT_EQ(0, run(ctl_repair, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "market.plr: the partial record of 200 bytes at the end cut off")) << out;
    EXPECT_TRUE(has(out, "market.plr: record 1 (ANNE ARBOR) dropped: the name is kept in "
                         "record 3, played last")) << out;
    std::vector<Player> now = read_players();
    ASSERT_EQ(2u, now.size());
    // The net worths tell the records apart: 200 is BEN BAYOU and 300 the later ANNE ARBOR, so
    // this checks the order as well as who was kept.
    EXPECT_EQ(200, now[0].net_worth);
    EXPECT_EQ(300, now[1].net_worth);
    EXPECT_EQ(0, problems_now());
    Market after = read_market_file();
    EXPECT_EQ(image.companies[0].available[COMMON] + 70, after.companies[0].available[COMMON]);
    EXPECT_EQ(image.companies[2].available[COMMON] + 9, after.companies[2].available[COMMON]);
    // A finished repair leaves neither a change waiting in the journal nor a temporary file
    // behind.
    EXPECT_EQ(0, journal_pending());
    EXPECT_FALSE(file_exists("market.tmp"));

    std::vector<std::string> backups = backup_dirs();
    ASSERT_EQ(1u, backups.size());
    EXPECT_TRUE(has(out, "Backup in " + backups[0] + "/: market.dat market.plr")) << out;
    EXPECT_EQ(old_players, file_bytes((backups[0] + "/market.plr").c_str()));
    EXPECT_EQ(old_market, file_bytes((backups[0] + "/market.dat").c_str()));

    // Sound files: nothing to do, and no further backup.
    EXPECT_EQ(0, run(ctl_repair, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "Nothing to repair.")) << out;
    EXPECT_EQ(1u, backup_dirs().size());
}

// Counts out of balance may be the sysop's on purpose: changed only when asked, and then
// never below zero.
TEST(Repair, CountsOutOfBalanceChangeOnlyWithBalance) {
    ScopedWorkDir dir;
    std::vector<Player> players = {player("ANNE ARBOR", today(), 100)};
    Market image = balanced_market(players);
    // Nobody holds common shares of this company, so the balanced figure would be all 1000000 of
    // them; 123 is plainly off but still a valid count.
    image.companies[1].available[COMMON] = 123;
    // Set after balanced_market has done its sums, so market.dat still says 5000 bonds are
    // available while the player holds 6000. Balancing gives 5000 - 6000 = -1000, which has to be
    // stored as 0.
    players[0].holdings[4].held[BONDS] = 6000;   // more than the 5000 issued
    write_market_file(image);
    write_players(players);
    std::string out;
    // Without the option the imbalance is reported together with the command that would change it,
    // yet the exit status is 0 and the count of 123 stays in the file.
    EXPECT_EQ(0, run(ctl_repair, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "Nothing to repair.")) << out;
    EXPECT_TRUE(has(out, "Left as they are:")) << out;
    EXPECT_TRUE(has(out, "marketctl repair --balance")) << out;
    EXPECT_EQ(123, read_market_file().companies[1].available[COMMON]);

    CtlOptions balance;
    balance.balance = true;
    EXPECT_EQ(0, run(ctl_repair, balance, &out));
    EXPECT_TRUE(has(out, "market.dat: LST common: available 123 set to 1000000")) << out;
    EXPECT_TRUE(has(out, "market.dat: SBG bonds: available 5000 set to 0")) << out;
    Market after = read_market_file();
    EXPECT_EQ(1000000, after.companies[1].available[COMMON]);
    EXPECT_EQ(0, after.companies[4].available[BONDS]);
    // A company already in balance must come through --balance with the same count, and the
    // player's record must not be dropped for holding too much.
    EXPECT_EQ(image.companies[0].available[COMMON], after.companies[0].available[COMMON]);
    EXPECT_EQ(read_players().size(), 1u);
}

// A market.dat cut short keeps what arrived whole; the rest are the built-in companies with
// the units the players hold taken out.
TEST(Repair, ACutMarketKeepsTheWholeCompanies) {
    // The first cut ends 100 bytes into the fourth company, so that one counts as lost and 3 are
    // kept. The second falls exactly between two companies and keeps 11. The third leaves 9 bytes,
    // from which neither a company nor the date and trend can be recovered, so today's date and a
    // trend of 5 are expected.
    const struct { int cut; int kept; bool dated_today; } cases[] = {
        {MARKET_HEADER_SIZE + 3 * COMPANY_FILE_SIZE + 100, 3, false},
        {MARKET_HEADER_SIZE + 11 * COMPANY_FILE_SIZE, 11, false},
        {9, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cut);
        ScopedWorkDir dir;
        std::vector<Player> players = {player("ANNE ARBOR", today(), 100)};
        // Index 11 lies past the cut in all three cases, so this company is always rebuilt from
        // the built-in data. Its 250 held units must then be taken out again: 50000 - 250 = 49750.
        players[0].holdings[11].held[COMMON] = 250;
        Market image = balanced_market(players);
        set_field(image.last_update, DATE_SIZE, "Dec 01 2020");
        image.general_trend = 8;
        // Each company gets its own price, 500 for the first, 501 for the second and so on, so a
        // kept company that ended up in the wrong place would be noticed.
        for (int k = 0; k < COMPANY_COUNT; k++)
            image.companies[k].price[COMMON][0] = (int16_t)(500 + k);
        write_market_file(image);
        write_players(players);
        std::vector<unsigned char> bytes = file_bytes("market.dat");
        // The file is written whole first and then shortened, so the bytes before the cut are
        // exactly those of a sound file.
        bytes.resize((size_t)c.cut);
        put_file("market.dat", bytes);

        std::string out;
        EXPECT_EQ(0, run(ctl_repair, CtlOptions(), &out));
        EXPECT_TRUE(has(out, "market.dat: made whole from " + std::to_string(c.cut) + " bytes: " +
                                 std::to_string(c.kept) + " companies kept")) << out;
        Market after = read_market_file();
        EXPECT_EQ(c.dated_today ? today() : std::string("Dec 01 2020"), after.last_update);
        EXPECT_EQ(c.dated_today ? 5 : 8, after.general_trend);
        // Fills the global market with the built-in companies, which supply the expected prices
        // from index c.kept onwards; below it the expected price is still 500 + k.
        set_default_market();
        for (int k = 0; k < COMPANY_COUNT; k++)
            EXPECT_EQ(k < c.kept ? 500 + k : market.companies[k].price[COMMON][0],
                      after.companies[k].price[COMMON][0]) << k;
        EXPECT_EQ(50000 - 250, after.companies[11].available[COMMON]);
        EXPECT_EQ(0, problems_now());
    }
}

// A change a killed copy left: check names it, repair finishes it the way the game would and
// says which way.
TEST(Repair, AnUnfinishedChangeIsReportedThenAppliedOrThrownAway) {
    // Both rounds start from the same interrupted change. Only the state of the journal differs,
    // and that alone decides whether repair applies the change or discards it.
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "not whole");
        ScopedWorkDir dir;
        std::vector<Player> players = {player("ANNE ARBOR", today(), 100)};
        write_market_file(balanced_market(players));
        write_players(players);
        std::vector<unsigned char> before = file_bytes("market.plr");
        static unsigned char record[PLAYER_FILE_SIZE];
        Player changed = players[0];
        changed.cash = 4242;
        player_encode(&changed, record);
        // The child stops at the step where the journal has been written, before market.plr is
        // touched. That is why the file still equals its earlier bytes after the check below. A
        // child process is needed because the stop ends the process that reaches it.
        int rc = run_in_child([&] {
            ScopedOsDouble stop;
            os_double.stop_step = JOURNAL_STEP_WRITTEN;
            JournalChange change;
            journal_change_init(&change);
            // The change carries the new bytes of the first record along with the old ones, both
            // at offset 0 of the players' file.
            journal_add(&change, JOURNAL_PLAYERS, 0, record, PLAYER_FILE_SIZE, before.data(),
                        PLAYER_FILE_SIZE);
            journal_commit(&change);
            return 0;
        });
        // -1 shows that the child was stopped on the way; a return value of 0 would mean the
        // commit had run to its end and left nothing to repair.
        ASSERT_EQ(-1, rc);
        // Losing the last 3 bytes is enough to make the journal incomplete, and an incomplete
        // change must never be applied in part.
        if (!whole) {
            std::vector<unsigned char> journal = file_bytes("market.jnl");
            journal.resize(journal.size() - 3);
            put_file("market.jnl", journal);
        }
        std::string out;
        // An unfinished change counts as a problem, so check exits with 1, but it leaves both the
        // journal and market.plr alone.
        EXPECT_EQ(1, run(ctl_check, CtlOptions(), &out));
        EXPECT_TRUE(has(out, whole ? "(whole: repair applies it)" : "(not whole: repair throws it away"))
            << out;
        EXPECT_EQ(1, journal_pending());   // check only looked
        EXPECT_EQ(before, file_bytes("market.plr"));

        EXPECT_EQ(0, run(ctl_repair, CtlOptions(), &out));
        EXPECT_TRUE(has(out, whole ? "was whole and has been applied" : "was not whole and has been thrown away"))
            << out;
        EXPECT_EQ(0, journal_pending());
        EXPECT_EQ(whole ? 4242 : players[0].cash, read_players()[0].cash);
        std::vector<std::string> backups = backup_dirs();
        ASSERT_EQ(1u, backups.size());
        // The journal is in the backup although repair has finished with it by now, so the backup
        // must have been made before the change was applied or thrown away.
        EXPECT_TRUE(file_exists((backups[0] + "/market.jnl").c_str()));
    }
}

// Files of several blocks with a name stored twice far apart (record 5, played first, and
// record 351) and a partial record at the end.
std::vector<Player> players_far_apart() {
    std::vector<Player> players;
    // Three full blocks and 50 records of a fourth, so copying has to cross block boundaries and
    // end on a block that is not full. Net worths rise by one per record, which keeps the records
    // distinguishable.
    for (int i = 0; i < 3 * PLAYER_BLOCK_RECORDS + 50; i++) {
        players.push_back(player("PLAYER " + std::to_string(i + 1), today(), 100 + i));
        players.back().holdings[i % COMPANY_COUNT].held[COMMON] = 1 + i % 7;
    }
    // Index 4 is record 5, since the messages count from 1. The lower-case name matches PLAYER 351
    // and the 2020 date makes this the older of the two. Replacing the whole record also drops the
    // holding the loop gave it, leaving 30 common and 4 short shares to be returned.
    players[4] = player("player 351", "Jan 05 2020", 5);
    players[4].holdings[2].held[COMMON] = 30;
    players[4].holdings[6].short_shares = 4;
    return players;
}

// Adds 100 bytes of a partial record and balances the market against every whole record, the
// duplicate included, so dropping record 5 must change the available units too.
void put_far_apart(const std::vector<Player> &players) {
    write_players(players, 100);
    write_market_file(balanced_market(players));
}

// The records that stay are copied as they are, in their order, across the blocks.
TEST(Repair, DropsANameFarIntoTheFileAndCopiesTheRestAsTheyAre) {
    ScopedWorkDir dir;
    std::vector<Player> players = players_far_apart();
    put_far_apart(players);
    Market image = read_market_file();
    // The expected file is each record except index 4, encoded in order. Comparing whole files
    // also proves that the 100 bytes at the end are gone.
    std::vector<unsigned char> expected;
    for (size_t i = 0; i < players.size(); i++) {
        if (i == 4)
            continue;
        unsigned char bytes[PLAYER_FILE_SIZE];
        player_encode(&players[i], bytes);
        expected.insert(expected.end(), bytes, bytes + PLAYER_FILE_SIZE);
    }
    std::string out;
    EXPECT_EQ(0, run(ctl_repair, CtlOptions(), &out));
    EXPECT_TRUE(has(out, "market.plr: record 5 (player 351) dropped: the name is kept in record "
                         "351, played last"))
        << out;
    EXPECT_TRUE(expected == file_bytes("market.plr"));
    Market after = read_market_file();
    EXPECT_EQ(image.companies[2].available[COMMON] + 30, after.companies[2].available[COMMON]);
    EXPECT_EQ(image.companies[6].available[COMMON] + 4, after.companies[6].available[COMMON]);
    EXPECT_EQ(0, problems_now());
}

// A repair killed at any instant leaves the files as they were or as repaired, once the
// next copy has taken the lock (which finishes a change left in the journal).
TEST(Repair, KilledAtAnyInstantLeavesTheFilesBeforeOrAfter) {
    ScopedWorkDir dir;
    put_far_apart(players_far_apart());
    const std::vector<unsigned char> plr_before = file_bytes("market.plr");
    const std::vector<unsigned char> dat_before = file_bytes("market.dat");
    CtlOptions options;
    // A fixed name makes all the runs back up into the same folder instead of leaving a new one
    // for each.
    options.backup_dir = "before";
    // Starts a repair in a child and returns its pid without waiting. Flushing before fork keeps
    // buffered output from being written twice, and _exit leaves without running the destructors
    // and exit handlers copied from the test, such as the one for the work folder.
    auto repair_in_child = [&]() {
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (freopen("/dev/null", "w", stdout) == nullptr)
                _exit(2);
            _exit(ctl_repair(options));
        }
        return pid;
    };
    auto started = std::chrono::steady_clock::now();
    // This first repair runs undisturbed. It supplies the files as they should be afterwards and
    // the time within which the later kills are spread.
    pid_t whole = repair_in_child();
    int status = 0;
    ASSERT_EQ(whole, waitpid(whole, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    long took_us = (long)std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
    const std::vector<unsigned char> plr_after = file_bytes("market.plr");
    const std::vector<unsigned char> dat_after = file_bytes("market.dat");
    // If repair changed nothing, before and after would be the same and the loop below would prove
    // nothing.
    ASSERT_NE(plr_before, plr_after);

    // The seed differs from run to run and is part of the trace, so a failure shows which delays
    // led to it.
    unsigned seed = (unsigned)time(nullptr);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", a whole repair took " +
                 std::to_string(took_us) + " us");
    srand(seed);
    for (int run = 0; run < 30; run++) {
        SCOPED_TRACE(run);
        // Both files go back to their damaged state each round; otherwise later rounds would start
        // from files already mended.
        put_file("market.plr", plr_before);
        put_file("market.dat", dat_before);
        pid_t pid = repair_in_child();
        // Waits between 0 and took_us microseconds: if a whole repair took 8000, the kill comes
        // after 0 to 8000. The + 1 includes the full time and keeps the divisor above zero.
        usleep((useconds_t)(rand() % (took_us + 1)));
        // The child may already have finished. Until waitpid collects it the pid stays its own, so
        // the signal cannot reach another process.
        kill(pid, SIGKILL);
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        DataLock lock;
        data_lock_init(&lock);
        // Must come before the files are read: a kill after the journal was written can leave one
        // file new and the other old until this lock is taken.
        ASSERT_EQ(DATA_LOCK_OK, data_lock_take(&lock, DATA_EXCLUSIVE, 5000));
        data_lock_release(&lock);
        std::vector<unsigned char> plr = file_bytes("market.plr");
        std::vector<unsigned char> dat = file_bytes("market.dat");
        // Both files have to come from the same side. A new market.plr beside an old market.dat
        // would mean that the dropped player's units were lost.
        bool before = plr == plr_before && dat == dat_before;
        bool after = plr == plr_after && dat == dat_after;
        EXPECT_TRUE(before || after) << "market.plr of " << plr.size() << " bytes";
    }
}

}  // namespace
