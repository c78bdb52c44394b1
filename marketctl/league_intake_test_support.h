// A coordinator's folder with two boards whose secret keys the test holds, so it can seal
// their activity files: the working directory of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/league/activity_file.h"
#include "common/test_support.h"
#include "marketctl/league_coordinator.h"
#include "marketctl/league_intake.h"

struct TestBoard {
    const char *tag;
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
};

// League "North Shore", season 1, boards ALPHA and BETA (outboxes out/alpha, out/beta).
struct IntakeLeague {
    // Declared first, so it is in place before the constructor body runs, whose paths are all
    // relative.
    ScopedWorkDir dir;
    LeaguePublicKey coordinator;
    TestBoard boards[2] = {{"ALPHA", {}, {}}, {"BETA", {}, {}}};
    std::string out, err;   // what the last command printed

    // Builds the league through the coordinator's own commands. The checks are EXPECT because
    // gtest's ASSERT returns from the function and cannot stand in a constructor; after a failed
    // step the rest still runs.
    IntakeLeague() {
        LeagueSecretKey secret;
        EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&coordinator, &secret));
        EXPECT_EQ(LEAGUE_KEY_OK, league_write_secret_key("coord.key", &secret, "coordinator"));
        league_forget_secret_key(&secret);
        for (const char *folder : {"out", "out/alpha", "out/beta"})
            EXPECT_EQ(0, mkdir(folder, 0755));
        EXPECT_EQ(0, run([] { return coordinator_init("North Shore", "coord.key", 1); })) << err;
        for (TestBoard &b : boards) {
            EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&b.public_key, &b.secret_key));
            std::string key = std::string(b.tag) + ".pub", outbox = "out/" + lower(b.tag);
            league_write_public_key(key.c_str(), &b.public_key, b.tag);
            EXPECT_EQ(0, run([&] { return coordinator_add(b.tag, key, outbox); })) << err;
        }
    }

    static std::string lower(const char *tag) {
        std::string text = tag;
        for (char &c : text)
            c = (char)tolower((unsigned char)c);
        return text;
    }

    template <typename Command>
    int run(Command command) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // gtest allows one capture of a stream at a time, so a command must not call run itself.
        int rc = command();
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return rc;
    }

    // Days 1 to `last` of season 1, dated Jan 05 2027 on.
    void publish_days(int first, int last) {
        // Day d is dated January d + 4: day 5 gives "Jan 09 2027", day 6 "Jan 10 2027". The dates
        // must rise, as publish refuses one that is not after the latest day's.
        for (int d = first; d <= last; d++) {
            std::string date = "Jan " + std::string(d + 4 < 10 ? "0" : "") + std::to_string(d + 4) +
                               " 2027";
            ASSERT_EQ(0, run([&] { return coordinator_publish(date, false, (unsigned)d); })) << err;
        }
    }

    int intake() {
        return run([] { return coordinator_intake(); });
    }
};

// A board's activity file of one day: no entries, one player.
inline ActivityFile activity_of(const char *tag, int32_t day, int32_t flags = 0) {
    ActivityFile f;
    // Cleared array by array, since a memset over the whole struct would wreck the records
    // container.
    memset(f.league, 0, sizeof f.league);
    memset(f.tag, 0, sizeof f.tag);
    memset(f.date, 0, sizeof f.date);
    memset(f.available, 0, sizeof f.available);
    memset(f.key_id, 0, sizeof f.key_id);
    strcpy(f.league, "North Shore");
    strcpy(f.tag, tag);
    f.season = 1;
    f.day = day;
    // Publishing from day 1 of the first season gives day n the sequence n, which this repeats; a
    // baseline has 0.
    f.sequence = flags ? 0 : day;
    // The remainder keeps the number within two digits. Day 3 gives "Jan 07 2027", the same date
    // as in publish_days.
    snprintf(f.date, sizeof f.date, "Jan %02u 2027", (unsigned)(day + 4) % 32u);
    f.flags = flags;
    f.first_serial = 1;
    Player p;
    memset(&p, 0, sizeof p);
    strcpy(p.name, "ANN CARROLL");
    strcpy(p.last_played, f.date);
    p.cash = 2000;
    f.records = {p};
    return f;
}

// The key alone decides the signer and is not compared with f.tag here, so a BETA file passed with
// ALPHA's key comes out wrongly signed.
inline std::vector<unsigned char> sealed(const ActivityFile &f, const LeagueSecretKey &key) {
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ACTIVITY_FILE_OK, activity_file_encode(&f, &key, &bytes));
    return bytes;
}

inline std::string activity_name(const char *tag, int32_t day) {
    char name[LEAGUE_DAY_NAME_SIZE];
    league_activity_file_name("North Shore", tag, 1, day, name);
    return name;
}
