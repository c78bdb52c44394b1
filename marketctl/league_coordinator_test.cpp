// The coordinator's commands on a folder of its own: every day file publish writes is the
// market the game's daily update makes, signed; refusals, full disks and late boards.
#include "marketctl/league_coordinator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <map>
#include <sys/resource.h>

#include "common/default_market.h"
#include "common/league/league_day_name.h"
#include "common/market_file.h"
#include "common/os_calls_double.h"
#include "common/test_support.h"
#include "market/simulation/daily_update.h"
#include "marketctl/league_kept_days.h"

namespace {

// A coordinator's folder as the working directory: its key pair, a league "North Shore" of
// season 1 and the boards ALPHA and BETA with outboxes out/alpha and out/beta.
struct Coordinator {
    // Declared first, so it is set up before the constructor body runs and torn down after the
    // other members: the relative paths below all resolve inside it.
    ScopedWorkDir dir;
    LeaguePublicKey public_key;
    std::string err;    // what the last command said on standard error
    std::string said;   // everything every command printed

    // The order matters: the key file is on disk before init is handed its path, and init has made
    // roster.cfg before add puts board lines in it.
    Coordinator() {
        LeagueSecretKey secret;
        EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret));
        EXPECT_EQ(LEAGUE_KEY_OK, league_write_secret_key("coord.key", &secret, "coordinator"));
        // Only the copy in memory is wiped; the commands read the key again from coord.key, which
        // is why a test can expose or delete that file and see a refusal.
        league_forget_secret_key(&secret);
        for (const char *folder : {"out", "out/alpha", "out/beta"})
            EXPECT_EQ(0, mkdir(folder, 0755));
        // A streamed err is evaluated only once the comparison has failed, after the command has
        // run, so it shows what this very command said.
        EXPECT_EQ(0, run([] { return coordinator_init("North Shore", "coord.key", 1); })) << err;
        EXPECT_EQ(0, add("ALPHA", "out/alpha")) << err;
        EXPECT_EQ(0, add("BETA", "out/beta")) << err;
    }

    // Each board gets a fresh key pair whose secret half is dropped on return, so nothing here can
    // sign as a board. The public half stays as TAG.pub in the working directory, and the roster
    // refers to it by that relative path.
    int add(const char *tag, const char *outbox) {
        LeaguePublicKey key;
        LeagueSecretKey secret;
        league_make_keys(&key, &secret);
        std::string path = std::string(tag) + ".pub";
        league_write_public_key(path.c_str(), &key, tag);
        return run([&] { return coordinator_add(tag, path, outbox); });
    }

    // Runs one command with both output streams captured. err is replaced on each call, so a test
    // can compare it with one exact message, while said keeps growing, so the leak check can
    // search everything printed through here. Captures do not nest: a command given to run must
    // not start one itself.
    template <typename Command>
    int run(Command command) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int rc = command();
        std::string out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        said += out + err;
        return rc;
    }

    // The arguments stand in another order than coordinator_publish takes them, seed before
    // new_season, so that new_season can have a default.
    int publish(const char *date, unsigned seed, bool new_season = false) {
        return run([&] { return coordinator_publish(date, new_season, seed); });
    }
};

// Every file under the working directory but the lock, with its bytes.
std::map<std::string, std::vector<unsigned char>> *tree_seen;
// Called by nftw for each entry. Folders and symbolic links are not FTW_F and so leave no trace in
// the map. The lock is passed over because a refused run may create it without having changed the
// league. Returning 0 keeps the walk going.
int note_file(const char *path, const struct stat *, int kind, struct FTW *) {
    if (kind == FTW_F && std::string(path) != "./" + std::string(COORDINATOR_LOCK))
        (*tree_seen)[path] = file_bytes(path);
    return 0;
}
// A snapshot to compare before and after a command. nftw hands its callback no argument of the
// caller's, hence the global pointer, which is good only during the walk. Paths start with "./",
// as in "./sent/ALPHA", because the walk starts at "."; modes and owners are not recorded.
std::map<std::string, std::vector<unsigned char>> tree() {
    std::map<std::string, std::vector<unsigned char>> files;
    tree_seen = &files;
    nftw(".", note_file, 16, FTW_PHYS);
    return files;
}

// The names in a folder but the ranking files a publish sends beside its days (proven in
// league_ranking_publish_test.cpp).
std::vector<std::string> names_in(const char *folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder);
    // A folder that cannot be opened gives an empty list. The test on the second character drops
    // "." and ".." but lets ".north_shore-alpha-s1-d2.vld" through, so a temporary left behind in
    // an outbox makes the comparisons fail.
    while (struct dirent *entry = dir != nullptr ? readdir(dir) : nullptr)
        if ((entry->d_name[0] != '.' || (entry->d_name[1] != '\0' && entry->d_name[1] != '.')) &&
            !strstr(entry->d_name, ".vlr"))
            names.push_back(entry->d_name);
    if (dir != nullptr)
        closedir(dir);
    // readdir promises no order, and the tests compare whole vectors.
    std::sort(names.begin(), names.end());
    return names;
}

// With ("out/alpha", "alpha", 1, 3) this gives out/alpha/north_shore-alpha-s1-d3.vld; the kept
// copy of a day differs in its folder and in the tag "all", as in days/north_shore-all-s1-d1.vld.
std::string day_path(const char *folder, const char *tag, int season, int day) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_day_file_name("North Shore", tag, season, day, name);
    return std::string(folder) + "/" + name;
}

// The day in a file, decoded under the coordinator's key; *ok false when it does not decode.
LeagueDay decoded(const Coordinator &c, const std::string &path, bool *ok) {
    std::vector<unsigned char> bytes = file_bytes(path.c_str());
    static LeagueDay day;
    // The static day outlives the call, so it is cleared first: after a failed decode the caller
    // must not see the fields of the day decoded before it.
    memset(&day, 0, sizeof day);
    *ok = league_day_decode(bytes.data(), bytes.size(), &c.public_key, "North Shore", &day) ==
          LEAGUE_DAY_OK;
    return day;
}

// The market the game's daily update makes of `from` (the start of a season when null).
Market moved(const Market *from, const char *date, unsigned seed) {
    // Seeding comes before anything else, because the result matches the published market only if
    // both draw the same rand() numbers from the start of the sequence.
    srand(seed);
    if (from == nullptr) {
        // A season's first day takes two updates, one with false on the default market and then
        // the one with true that later days get too. All of it works on the global market, which
        // is left changed.
        set_default_market();
        update_market_on(date, false);
    } else {
        market = *from;
    }
    update_market_on(date, true);
    return market;
}

// Markets are compared in their encoded form, so padding bytes inside the struct cannot make two
// equal markets differ.
std::vector<unsigned char> market_bytes(const Market &m) {
    std::vector<unsigned char> bytes(MARKET_FILE_SIZE);
    market_encode(&m, bytes.data());
    return bytes;
}

// Names are collected before anything is deleted, so the folder does not change under readdir. The
// list includes "." and "..", whose unlink simply fails. Subfolders are not descended into, and
// rmdir takes only an empty folder, so this suits flat folders alone.
void remove_folder(const char *folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder);
    while (struct dirent *entry = dir != nullptr ? readdir(dir) : nullptr)
        names.push_back(entry->d_name);
    if (dir != nullptr)
        closedir(dir);
    for (const std::string &name : names)
        unlink((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
}

// Publishes five days across a change of season and recomputes each market on its own from the
// same seed. Every decoded day becomes the start of the next expectation, so one wrong market
// would show at the day it happens.
TEST(LeaguePublish, EachDayIsTheDailyUpdateOfTheLastSignedAndSentToEveryBoard) {
    Coordinator c;
    // The fourth row opens season 2: its day goes back to 1 while the sequence goes on to 4, and
    // the last row is season 2 day 2 with sequence 5.
    const struct {
        const char *date;
        unsigned seed;
        bool new_season;
        int season, day;
    } days[] = {
        {"Jan 05 2027", 11, false, 1, 1}, {"Jan 06 2027", 12, false, 1, 2},
        {"Feb 28 2027", 13, false, 1, 3}, {"Mar 01 2027", 14, true, 2, 1},
        {"Mar 02 2027", 15, false, 2, 2},
    };
    Market last;
    int sequence = 0;
    for (const auto &d : days) {
        ASSERT_EQ(0, c.publish(d.date, d.seed, d.new_season)) << d.date << c.err;
        bool ok = false;
        std::string kept = day_path(KEPT_DAYS_DIR, KEPT_DAY_TAG, d.season, d.day);
        LeagueDay day = decoded(c, kept, &ok);
        ASSERT_TRUE(ok) << kept;
        EXPECT_EQ(++sequence, day.sequence) << d.date;
        EXPECT_EQ(d.season, day.season);
        EXPECT_EQ(d.day, day.day);
        EXPECT_STREQ(d.date, day.date);
        // Day 1 of either season starts from the default market, not from the day before; other
        // days start from the market as decoded from the kept file, which is what a receiver of
        // the file would have.
        Market expected = moved(d.day == 1 ? nullptr : &last, d.date, d.seed);
        EXPECT_EQ(market_bytes(expected), market_bytes(day.market)) << d.date;
        last = day.market;
        // File names carry the tag in lower case though the roster says ALPHA and BETA. Each
        // outbox copy must equal the kept file byte for byte, so one signature serves every board.
        for (const char *tag : {"alpha", "beta"}) {
            std::string sent = day_path((std::string("out/") + tag).c_str(), tag, d.season, d.day);
            EXPECT_EQ(file_bytes(kept.c_str()), file_bytes(sent.c_str())) << sent;
        }
    }
    // The season line follows the new season; the outboxes hold the days and nothing else.
    Roster roster;
    std::string error;
    ASSERT_EQ(ROSTER_OK, roster_read(ROSTER_FILE, &roster, &error));
    EXPECT_EQ(2, roster.season);
    // Days of both seasons add up here, three of season 1 and two of season 2; a leftover
    // temporary would make it six.
    EXPECT_EQ(5u, names_in("out/alpha").size());
    DayMark sent;
    ASSERT_EQ(1, sent_read("ALPHA", &sent));
    EXPECT_EQ(2, sent.season);
    EXPECT_EQ(2, sent.day);
    // The secret key shows nowhere the commands wrote, neither half of its seed.
    std::vector<unsigned char> key_file = file_bytes("coord.key");
    std::string key_text(key_file.begin(), key_file.end());
    // The key's hex digits start after the file's first line. The first 64 of the 128 are searched
    // for as two pieces of 32, so a leak of just one half is found as well.
    std::string hex = key_text.substr(key_text.find('\n') + 1, 128);
    for (const std::string &part : {hex.substr(0, 32), hex.substr(32, 32)}) {
        EXPECT_EQ(std::string::npos, c.said.find(part));
        for (const auto &file : tree()) {
            std::string text(file.second.begin(), file.second.end());
            // coord.key is the one file that must hold the seed, so it alone is exempt.
            if (file.first != "./coord.key") {
                EXPECT_EQ(std::string::npos, text.find(part)) << file.first;
            }
        }
    }
}

// A board added late gets the current day and the later ones, not the whole season; a board
// whose mailer took every file out of its outbox still gets the next day.
TEST(LeaguePublish, ALateBoardAndAnEmptiedOutboxGetTheNextDays) {
    Coordinator c;
    ASSERT_EQ(0, c.publish("Jan 05 2027", 1)) << c.err;
    ASSERT_EQ(0, c.publish("Jan 06 2027", 2)) << c.err;
    for (const std::string &name : names_in("out/alpha"))
        ASSERT_EQ(0, unlink(("out/alpha/" + name).c_str()));
    ASSERT_EQ(0, mkdir("out/gamma", 0755));
    // Day 2 is the current day when GAMMA joins, so its first file is d2 and d1 never reaches it.
    ASSERT_EQ(0, c.add("GAMMA", "out/gamma")) << c.err;
    ASSERT_EQ(0, c.publish("Jan 07 2027", 3)) << c.err;
    // Only d3 appears: an emptied outbox does not bring d1 and d2 back, so what has been sent is
    // not judged by what lies in the folder.
    EXPECT_EQ(std::vector<std::string>({"north_shore-alpha-s1-d3.vld"}), names_in("out/alpha"));
    EXPECT_EQ(std::vector<std::string>(
                  {"north_shore-gamma-s1-d2.vld", "north_shore-gamma-s1-d3.vld"}),
              names_in("out/gamma"));
    EXPECT_EQ(3u, names_in("out/beta").size());
}

// Refused runs publish nothing, change nothing, and say why in one line.
TEST(LeaguePublish, RefusalsChangeNothingAndSayWhyInOneLine) {
    const struct {
        const char *what;
        // Spoils the folder after day 1 is out. A plain function pointer is enough because none of
        // the lambdas captures anything.
        void (*lay)();
        const char *date;
        std::string message;
    } cases[] = {
        {"same date", [] {}, "Jan 05 2027",
         "marketctl: league publish: already published a day for Jan 05 2027\n"},
        {"earlier date", [] {}, "Jan 04 2027",
         "marketctl: league publish: already published a day for Jan 04 2027\n"},
        {"bad roster",
         [] {
             FILE *f = fopen(ROSTER_FILE, "a");
             fputs("board ALPHA x.pub out/x\n", f);
             fclose(f);
         },
         "Jan 06 2027",
         "marketctl: league publish: roster.cfg line 6: board ALPHA is there twice (tags are "
         "the same without case): nothing published\n"},
        {"exposed key", [] { chmod("coord.key", 0640); }, "Jan 06 2027",
         "marketctl: league publish: key coord.key may be read by others (chmod 600 "
         "coord.key): nothing published\n"},
        {"missing key", [] { unlink("coord.key"); }, "Jan 06 2027",
         "marketctl: league publish: key coord.key is missing: nothing published\n"},
        {"damaged last day",
         [] {
             std::string path = day_path(KEPT_DAYS_DIR, KEPT_DAY_TAG, 1, 1);
             std::vector<unsigned char> bytes = file_bytes(path.c_str());
             // One flipped bit must be enough for a refusal, since the next market is made from
             // this day.
             bytes[100] ^= 1;
             put_file(path.c_str(), bytes);
         },
         "Jan 06 2027",
         "marketctl: league publish: days/north_shore-all-s1-d1.vld is not a sound day of this "
         "league signed by its key: nothing published\n"},
        {"missing outbox", [] { remove_folder("out/beta"); }, "Jan 06 2027",
         "marketctl: league publish: link BETA: outbox out/beta is missing: nothing "
         "published\n"},
        {"outbox a file",
         [] {
             // The folder has to go first, or the plain file could not take its name.
             remove_folder("out/beta");
             put_file("out/beta", {});
         },
         "Jan 06 2027",
         "marketctl: league publish: link BETA: outbox out/beta is not a folder: nothing "
         "published\n"},
    };
    for (const auto &k : cases) {
        // A new league for each case, so the damage one case lays does not reach the next.
        Coordinator c;
        ASSERT_EQ(0, c.publish("Jan 05 2027", 1)) << c.err;
        k.lay();
        // Taken after lay(), so the damage itself is part of the snapshot and only what publish
        // does can make a difference.
        auto before = tree();
        EXPECT_EQ(1, c.publish(k.date, 2)) << k.what;
        EXPECT_EQ(k.message, c.err) << k.what;
        EXPECT_TRUE(before == tree()) << k.what;
    }
}

// As another user than root, who may write anywhere: an outbox its owner keeps to itself.
TEST(LeaguePublish, AnOutboxThatIsNotWritableRefusesTheRun) {
    Coordinator c;
    ASSERT_EQ(0, c.publish("Jan 05 2027", 1)) << c.err;
    // The snapshot holds paths and bytes but no modes, so the chmod that follows does not count as
    // a change.
    auto before = tree();
    ASSERT_EQ(0, chmod("out/alpha", 0555));
    // Giving up root cannot be undone, so it happens in a child process. A child that starts as
    // root hands everything except out/alpha to user 65534 and becomes that user, for whom mode
    // 0555 means no writing; any other user is already bound by the mode.
    int rc = run_in_child([] {
        if (geteuid() == 0) {
            nftw(
                ".",
                [](const char *path, const struct stat *, int, struct FTW *) {
                    // A nonzero return ends the walk, so the first lchown that fails stops it.
                    return strcmp(path, "./out/alpha") == 0 ? 0 : lchown(path, 65534, 65534);
                },
                16, FTW_PHYS);
            // The group is changed first: once the user is no longer root, setgid would be
            // refused. Status 10 tells this failure apart from a wrong publish result, which gives
            // 1.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 10;
        }
        ::testing::internal::CaptureStderr();
        int published = coordinator_publish("Jan 06 2027", false, 2);
        std::string err = ::testing::internal::GetCapturedStderr();
        return published == 1 && err == "marketctl: league publish: link ALPHA: outbox out/alpha "
                                        "is not writable: nothing published\n"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(before == tree());
}

// A full disk, played by a file-size limit: with no room for the day, nothing changes; with
// room for the kept day but none in the outboxes, the day is published, no board's record
// moves, no half file is left, and the next run sends both days in order.
TEST(LeaguePublish, AFullDiskLeavesNothingHalfAndTheNextRunCatchesUp) {
    Coordinator c;
    ASSERT_EQ(0, c.publish("Jan 05 2027", 1)) << c.err;
    auto before = tree();
    // Runs publish for day 2 in a child, because a lowered hard limit and an ignored signal would
    // otherwise stay with the later steps of the test. The limit bounds each file's size, not the
    // total, so small files still fit under 4096 bytes while a day file does not.
    auto limited = [](bool after_keeping) {
        return run_in_child([after_keeping] {
            // By default a write beyond the limit kills the process with SIGXFSZ; ignored, the
            // write fails with EFBIG and publish has to handle it as an error.
            signal(SIGXFSZ, SIG_IGN);
            static struct rlimit cap = {4096, 4096};
            if (!after_keeping) {
                setrlimit(RLIMIT_FSIZE, &cap);
            } else {
                // The double passes step names to on_step, which drops the limit in at
                // "league-day-kept": the kept day is written in full and the outbox copies after
                // it run out of room. cap is static, so the captureless lambda can reach it.
                os_calls_use(&OS_DOUBLE_CALLS);
                os_double.on_step = [](const char *step) {
                    if (strcmp(step, "league-day-kept") == 0)
                        setrlimit(RLIMIT_FSIZE, &cap);
                };
            }
            freopen("/dev/null", "w", stderr);
            return coordinator_publish("Jan 06 2027", false, 2);
        });
    };
    EXPECT_EQ(1, limited(false));
    EXPECT_TRUE(before == tree());

    // The run reports failure although day 2 is published, because no board got its copy.
    EXPECT_EQ(1, limited(true));
    auto after = tree();
    // Exactly one more file, and the next check shows it is the kept day: no temporary and no new
    // record remains anywhere in the tree.
    EXPECT_EQ(before.size() + 1, after.size());
    EXPECT_EQ(1u, after.count("./" + day_path(KEPT_DAYS_DIR, KEPT_DAY_TAG, 1, 2)));
    EXPECT_EQ(std::vector<std::string>({"north_shore-alpha-s1-d1.vld"}), names_in("out/alpha"));
    EXPECT_EQ(before["./sent/ALPHA"], after["./sent/ALPHA"]);

    // The limits ended with the children, so this run has room again. It makes day 3 and sends
    // each board the missed day 2 along with it.
    ASSERT_EQ(0, c.publish("Jan 07 2027", 3)) << c.err;
    EXPECT_EQ(std::vector<std::string>({"north_shore-beta-s1-d1.vld", "north_shore-beta-s1-d2.vld",
                                        "north_shore-beta-s1-d3.vld"}),
              names_in("out/beta"));
}

TEST(LeagueInit, MakesEveryFolderOfTheLeague) {
    Coordinator c;
    // find must return 0: init is the first command run, so its report has to open everything that
    // was said.
    EXPECT_EQ(0u, c.said.find("League North Shore, season 1: roster.cfg, days/, sent/, inbox/, "
                              "activity/ and ranking/ made; add the boards with 'marketctl "
                              "league add'\n"));
    for (const char *dir :
         {"days", "sent", "inbox", "activity", "activity/bad", "activity/refused", "ranking"}) {
        struct stat status;
        EXPECT_TRUE(stat(dir, &status) == 0 && S_ISDIR(status.st_mode)) << dir;
    }
}

// A second init, and one in a game directory, are refused with nothing made.
TEST(LeagueInit, IsRefusedOverALeagueOrInAGameDirectory) {
    Coordinator c;
    auto before = tree();
    EXPECT_EQ(1, c.run([] { return coordinator_init("Other", "coord.key", 1); }));
    EXPECT_EQ("marketctl: league init: roster.cfg already exists: nothing changed\n", c.err);
    EXPECT_TRUE(before == tree());

    ASSERT_EQ(0, mkdir("game", 0700));
    ASSERT_EQ(0, chdir("game"));
    // An empty file will do, so it is the presence of market.dat that refuses, not its content.
    put_file("market.dat", {});
    // The key path leads to the good key one folder up, so a missing key cannot be the cause of
    // the refusal.
    EXPECT_EQ(1, c.run([] { return coordinator_init("Other", "../coord.key", 1); }));
    EXPECT_EQ("marketctl: league init: market.dat is here: a coordinator keeps its league in a "
              "folder of its own, never a game directory: nothing changed\n",
              c.err);
    // Even the lock must be absent, so the refusal has to come before league.lck is created.
    EXPECT_FALSE(file_exists("roster.cfg") || file_exists("days") || file_exists("sent") ||
                 file_exists(COORDINATOR_LOCK));
    // Back in the league's own folder before the fixture is torn down.
    ASSERT_EQ(0, chdir(".."));
}

// The sound league is checked first, then three links are broken at once: a check that stopped at
// the first fault would print one line instead of three. The inbox comes before the boards, which
// follow in roster order, and the lines go to standard output.
TEST(LeagueCheck, NamesEachFailingLinkInOneLine) {
    Coordinator c;
    std::string out;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, coordinator_check());
    EXPECT_EQ("league check: ok\n", ::testing::internal::GetCapturedStdout());
    remove_folder("out/alpha");
    ASSERT_EQ(0, unlink("BETA.pub"));
    remove_folder("inbox");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(1, coordinator_check());
    EXPECT_EQ("league check: inbox inbox is missing\n"
              "league check: link ALPHA: outbox out/alpha is missing\n"
              "league check: link BETA: public key BETA.pub is missing\n",
              ::testing::internal::GetCapturedStdout());
}

// GAMMA joins after the day is out, so the three boards show both forms of the line: adding a
// board sends nothing by itself, its first day waits for the next publish.
TEST(LeagueStatus, ShowsTheLastDayAndWhatEachBoardHad) {
    Coordinator c;
    ASSERT_EQ(0, c.publish("Jan 05 2027", 1)) << c.err;
    ASSERT_EQ(0, mkdir("out/gamma", 0755));
    ASSERT_EQ(0, c.add("GAMMA", "out/gamma")) << c.err;
    // Two characters for each byte of the id and one for the terminating null.
    char id[2 * LEAGUE_KEY_ID_SIZE + 1];
    league_key_id_text(&c.public_key, id);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, coordinator_status());
    EXPECT_EQ(std::string("League North Shore, season 1: the coordinator, key id ") + id +
                  "\n"
                  "Last published: season 1 day 1, Jan 05 2027, sequence 1\n"
                  "Board ALPHA    last sent season 1 day 1; no activity accepted\n"
                  "Board BETA     last sent season 1 day 1; no activity accepted\n"
                  "Board GAMMA    nothing sent yet; no activity accepted\n",
              ::testing::internal::GetCapturedStdout());
}

}   // namespace
