// The coordinator's publish as cron runs it: the real marketctl, killed at random instants
// again and again, with a mailer taking files out of the outboxes and bringing the boards'
// activity files into the inbox between the runs. Every board still gets every day exactly
// once and in order, no outbox ever shows a half day or ranking file, days/ holds whole days
// only, sent/ is never ahead of what a board has, and every activity file is accepted
// whole or refused, never half.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "common/league/activity_file.h"
#include "common/league/league_day.h"
#include "common/league/league_keys.h"
#include "common/league/league_ranking_file.h"
#include "tests/kit/marketctl_run.h"
#include "tests/kit/paths.h"

namespace {

const char LEAGUE[] = "Kill Test";

using kit::run_marketctl;
using kit::start_marketctl;

std::vector<std::string> visible_names(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    while (struct dirent *entry = dir != nullptr ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    if (dir != nullptr)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The day a file holds, or false when it is not a whole day signed by the key.
bool read_day(const std::string &path, const LeaguePublicKey &key, LeagueDay *day) {
    std::string bytes = kit::read_file(path);
    return league_day_decode((const unsigned char *)bytes.data(), bytes.size(), &key, LEAGUE,
                             day) == LEAGUE_DAY_OK;
}

// "Mmm dd yyyy" of the day `offset` days after Jan 01 2027.
std::string date_after(int offset) {
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm day = {};
    day.tm_year = 2027 - 1900;
    day.tm_mday = 1 + offset;
    time_t at = timegm(&day);
    gmtime_r(&at, &day);
    char text[16];
    snprintf(text, sizeof text, "%s %02d %04d", months[day.tm_mon], day.tm_mday,
             day.tm_year + 1900);
    return text;
}

struct Board {
    std::string tag, outbox;
    std::vector<int> received;   // the days its mailer took, in the order taken
    LeagueSecretKey key;         // the board's own, to seal its activity files
};

// The board's activity file of a day, as its seal makes it: one player, no entries.
std::string sealed_day(const Board &b, int day) {
    ActivityFile f;
    memset(f.league, 0, sizeof f.league);
    memset(f.tag, 0, sizeof f.tag);
    memset(f.date, 0, sizeof f.date);
    memset(f.available, 0, sizeof f.available);
    memset(f.key_id, 0, sizeof f.key_id);
    strcpy(f.league, LEAGUE);
    strcpy(f.tag, b.tag.c_str());
    f.season = 1;
    f.day = day;
    f.sequence = day;
    snprintf(f.date, sizeof f.date, "%s", date_after(day - 1).c_str());
    f.flags = 0;
    f.first_serial = 1;
    Player p;
    memset(&p, 0, sizeof p);
    strcpy(p.name, "ANN CARROLL");
    p.cash = 2000 + day;
    f.records = {p};
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ACTIVITY_FILE_OK, activity_file_encode(&f, &b.key, &bytes));
    return std::string(bytes.begin(), bytes.end());
}

std::string activity_name(const Board &b, int day) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_activity_file_name(LEAGUE, b.tag.c_str(), 1, day, name);
    return name;
}

// Puts a file into a folder as a mailer does: whole under a '.' name, then renamed.
void deliver(const std::string &dir, const std::string &name, const std::string &bytes) {
    std::string temporary = dir + "/." + name;
    FILE *f = fopen(temporary.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
    ASSERT_EQ(0, fclose(f));
    ASSERT_EQ(0, rename(temporary.c_str(), (dir + "/" + name).c_str()));
}

bool exists(const std::string &path) {
    return access(path.c_str(), F_OK) == 0;
}

TEST(LeaguePublishKilled, EveryBoardGetsEveryDayOnceInOrderAndNothingHalf) {
    kit::TempDir root("vtx-league-kill");
    std::string coord = root.file("coord");
    ASSERT_EQ(0, mkdir(coord.c_str(), 0700));
    ASSERT_EQ(0, run_marketctl(coord, {"league", "keygen", "coord"}));
    LeaguePublicKey key;
    ASSERT_EQ(LEAGUE_KEY_OK, league_read_public_key((coord + "/coord.pub").c_str(), &key));
    ASSERT_EQ(0, run_marketctl(coord, {"league", "init", LEAGUE, "--key", coord + "/coord.key"}));
    std::vector<Board> boards;
    for (const char *tag : {"ALPHA", "BETA", "GAMMA"}) {
        Board b = {tag, root.file(std::string("out-") + tag), {}, {}};
        ASSERT_EQ(0, mkdir(b.outbox.c_str(), 0755));
        std::string err, key_name = root.file(tag);
        ASSERT_EQ(0, run_marketctl(root.path(), {"league", "keygen", tag}));
        ASSERT_EQ(LEAGUE_KEY_OK, league_read_secret_key((key_name + ".key").c_str(), &b.key));
        ASSERT_EQ(0,
                  run_marketctl(coord, {"league", "add", tag, key_name + ".pub", b.outbox}, &err))
            << err;
        boards.push_back(b);
    }
    std::string inbox = coord + "/inbox";
    std::map<std::string, std::string> timely, late;   // delivered: name, bytes

    // The mailer: takes every whole file out of an outbox (a half one would not decode).
    auto mail = [&](Board &b) {
        std::vector<int> taken;
        for (const std::string &name : visible_names(b.outbox)) {
            LeagueDay day;
            std::string path = b.outbox + "/" + name;
            if (name.back() == 'r') {
                std::string bytes = kit::read_file(path);
                static LeagueRanking ranking;
                EXPECT_EQ(LEAGUE_RANKING_OK,
                          league_ranking_decode((const unsigned char *)bytes.data(), bytes.size(),
                                                &key, LEAGUE, b.tag.c_str(), &ranking))
                    << path;
                unlink(path.c_str());
                continue;
            }
            EXPECT_TRUE(read_day(path, key, &day)) << path;
            taken.push_back(day.day);
            unlink(path.c_str());
        }
        std::sort(taken.begin(), taken.end());
        b.received.insert(b.received.end(), taken.begin(), taken.end());
    };
    // What a board has had or has waiting: the highest day.
    auto highest = [&](const Board &b) {
        int top = b.received.empty() ? 0 : b.received.back();
        for (const std::string &name : visible_names(b.outbox)) {
            LeagueDay day;
            if (name.back() == 'd' && read_day(b.outbox + "/" + name, key, &day))
                top = std::max(top, (int)day.day);
        }
        return top;
    };

    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(0, run_marketctl(coord, {"league", "publish", "--date", date_after(0)}));
    long run_us = (long)std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();

    srand(20270102);
    int kills = 0, days = 1;
    for (int round = 1; kills < 120 && round < 600; round++) {
        std::string date = date_after(round);
        pid_t pid = start_marketctl(coord, {"league", "publish", "--date", date}, "/dev/null");
        usleep((useconds_t)(rand() % (run_us + run_us / 4 + 1)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        if (WIFSIGNALED(status))
            kills++;

        for (const std::string &name : visible_names(coord + "/days")) {
            LeagueDay day;
            EXPECT_TRUE(read_day(coord + "/days/" + name, key, &day)) << name;
        }
        // An activity file is in the inbox, or accepted whole (a kill between the two may
        // leave it in both for a moment), or refused: never half, never lost.
        for (const std::string &name : visible_names(coord + "/activity/ALPHA"))
            EXPECT_EQ(timely[name], kit::read_file(coord + "/activity/ALPHA/" + name)) << name;
        for (const auto &[name, bytes] : timely)
            EXPECT_TRUE(exists(inbox + "/" + name) || exists(coord + "/activity/ALPHA/" + name))
                << name << " round " << round;
        for (const auto &[name, bytes] : late)
            EXPECT_TRUE(exists(inbox + "/" + name) ^ exists(coord + "/activity/refused/" + name))
                << name << " round " << round;
        for (Board &b : boards) {
            int sent = 0, season = 0;
            FILE *f = fopen((coord + "/sent/" + b.tag).c_str(), "r");
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(2, fscanf(f, "%d %d", &season, &sent));
            fclose(f);
            EXPECT_LE(sent, highest(b)) << b.tag << " round " << round;
            if (rand() % 3 == 0)
                mail(b);
        }

        // The next run finishes what the killed one left; the day itself may be out already.
        std::string err, out_already = "marketctl: league publish: already published a day for ";
        int rc = run_marketctl(coord, {"league", "publish", "--date", date}, &err);
        EXPECT_TRUE(rc == 0 || err == out_already + date + "\n") << rc << " " << err;
        days++;
        ASSERT_EQ((size_t)days, visible_names(coord + "/days").size()) << round;
        // ALPHA seals the day just published; now and then BETA's file of two days ago comes
        // late.
        std::string name = activity_name(boards[0], days);
        timely[name] = sealed_day(boards[0], days);
        deliver(inbox, name, timely[name]);
        if (days >= 3 && round % 7 == 0) {
            name = activity_name(boards[1], days - 2);
            late[name] = sealed_day(boards[1], days - 2);
            deliver(inbox, name, late[name]);
        }
    }
    EXPECT_GE(kills, 100);

    std::vector<int> every;
    for (int d = 1; d <= days; d++)
        every.push_back(d);
    ASSERT_EQ(0, run_marketctl(coord, {"league", "intake"}));
    for (Board &b : boards) {
        mail(b);
        EXPECT_EQ(every, b.received) << b.tag;
        EXPECT_TRUE(visible_names(b.outbox).empty());
        league_forget_secret_key(&b.key);
    }
    EXPECT_TRUE(visible_names(inbox).empty());
    EXPECT_EQ(timely.size(), visible_names(coord + "/activity/ALPHA").size());
    EXPECT_EQ(late.size(), visible_names(coord + "/activity/refused").size());
    EXPECT_GE(late.size(), 10u);
    EXPECT_TRUE(visible_names(coord + "/activity/bad").empty());
    // The records agree, and no note of a copy in flight is left.
    std::vector<std::string> sent = visible_names(coord + "/sent");
    EXPECT_EQ(std::vector<std::string>({"ALPHA", "BETA", "GAMMA"}), sent);
    for (const Board &b : boards)
        EXPECT_EQ("1 " + std::to_string(days) + "\n", kit::read_file(coord + "/sent/" + b.tag));
}

}   // namespace
