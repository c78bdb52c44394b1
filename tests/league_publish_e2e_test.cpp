// The coordinator's publish as cron runs it: the real marketctl, killed at random instants
// again and again, with a mailer taking files out of the outboxes between the runs. Every
// board still gets every day exactly once and in order, no outbox ever shows a half file,
// days/ holds whole days only, and sent/ is never ahead of what a board has.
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

#include "common/league/league_day.h"
#include "common/league/league_keys.h"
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
};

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
        Board b = {tag, root.file(std::string("out-") + tag), {}};
        ASSERT_EQ(0, mkdir(b.outbox.c_str(), 0755));
        std::string err;
        // Any sound public key serves: the coordinator only checks that it reads.
        ASSERT_EQ(0, run_marketctl(coord, {"league", "add", tag, coord + "/coord.pub", b.outbox},
                                   &err))
            << err;
        boards.push_back(b);
    }

    // The mailer: takes every whole file out of an outbox (a half one would not decode).
    auto mail = [&](Board &b) {
        std::vector<int> taken;
        for (const std::string &name : visible_names(b.outbox)) {
            LeagueDay day;
            std::string path = b.outbox + "/" + name;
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
            if (read_day(b.outbox + "/" + name, key, &day))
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
    }
    EXPECT_GE(kills, 100);

    std::vector<int> every;
    for (int d = 1; d <= days; d++)
        every.push_back(d);
    for (Board &b : boards) {
        mail(b);
        EXPECT_EQ(every, b.received) << b.tag;
        EXPECT_TRUE(visible_names(b.outbox).empty());
    }
    // The records agree, and no note of a copy in flight is left.
    std::vector<std::string> sent = visible_names(coord + "/sent");
    EXPECT_EQ(std::vector<std::string>({"ALPHA", "BETA", "GAMMA"}), sent);
    for (const Board &b : boards)
        EXPECT_EQ("1 " + std::to_string(days) + "\n", kit::read_file(coord + "/sent/" + b.tag));
}

}   // namespace
