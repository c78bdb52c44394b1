// What a test league's boards make of files that come wrong through the real transport: days
// reordered and duplicated in the inbox, copies truncated in transit, bit-flipped or signed by
// a wrong key, and a board configured for another league's name. The coordinator's binkd is
// held stopped while the test puts its own files into the coordinator's outbox for alpha, and
// alpha's exec hook imports whatever arrives.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/league/league_day.h"
#include "common/league/league_keys.h"
#include "tests/league/test_league.h"

namespace {

using kit::BINKD_COORDINATOR;
using kit::TestLeague;
using Names = std::vector<std::string>;

enum { ALPHA = 1, OTHER = 2 };

// The name with its first `letters` letters upper-cased: mailers change case, and each
// variant is another file in a box.
std::string cased(const std::string &name, int letters) {
    std::string out = name;
    for (char &c : out)
        if (letters > 0 && std::isalpha((unsigned char)c)) {
            c = (char)std::toupper((unsigned char)c);
            letters--;
        }
    return out;
}

struct Box {
    TestLeague &t;
    std::string outbox() { return t.net().outbox(BINKD_COORDINATOR, ALPHA); }
    std::string inbox() { return t.net().inbox(ALPHA, BINKD_COORDINATOR); }
    // Takes what the coordinator's publish left in alpha's outbox back out: the test sends it.
    void take_back() {
        for (const std::string &n : kit::folder_names(outbox()))
            ASSERT_EQ(0, unlink((outbox() + "/" + n).c_str())) << n;
    }
    // Sends files through the coordinator's binkd, stopped again once alpha has them all.
    void send(const std::vector<std::pair<std::string, std::string>> &files) {
        for (const auto &f : files)
            ASSERT_EQ(0, kit::put_box_file(outbox(), f.first, f.second)) << f.first;
        ASSERT_EQ(0, t.net().start(BINKD_COORDINATOR));
        ASSERT_TRUE(kit::wait_until([&] { return kit::folder_names(outbox()).empty(); },
                                    kit::LEAGUE_ARRIVE_MS));
        ASSERT_EQ(0, t.net().stop(BINKD_COORDINATOR));
    }
};

TEST(TestLeagueFaults, BoardsSortOutWhatComesWrongAndApplyEachSoundDayOnce) {
    TestLeague t({"alpha", "other"}, {true, true}, {"", "Another League"});
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(0, t.start());
    std::string other_market = t.game(OTHER).read("market.dat");
    std::string other_players = t.game(OTHER).read("market.plr");
    ASSERT_EQ(0, t.publish(t.date(1)));
    ASSERT_TRUE(t.wait_for_day(ALPHA, 1));
    EXPECT_TRUE(t.market_is_day(ALPHA, 1));

    // Days 2 to 4 come reordered: 4 and 3 first, which wait for day 2; then day 2 with
    // copies of days 1 and 3 under other cases, which are dropped.
    Box box{t};
    ASSERT_EQ(0, t.net().stop(BINKD_COORDINATOR));
    for (int n = 2; n <= 4; n++)
        ASSERT_EQ(0, t.publish(t.date(n)));
    box.take_back();
    auto name = [&](int n, int letters = 0) { return cased(t.day_file_name(ALPHA, n), letters); };
    box.send({{name(4), t.coordinator_file(4)}, {name(3), t.coordinator_file(3)}});
    ASSERT_TRUE(kit::wait_for_text_in_file(t.hook_log(ALPHA), "waiting for day 2 of season 1",
                                           kit::LEAGUE_ARRIVE_MS));
    EXPECT_EQ(1, t.applied_day(ALPHA));
    std::string status;
    EXPECT_EQ(0, kit::run_marketctl(t.game(ALPHA).path(), {"league", "status"}, &status));
    EXPECT_NE(std::string::npos,
              status.find("in the inbox: 2 day(s) waiting for day 2 of season 1"))
        << status;
    box.send({{name(1, 5), t.coordinator_file(1)},
              {name(2), t.coordinator_file(2)},
              {name(3, 99), t.coordinator_file(3)}});
    ASSERT_TRUE(t.wait_for_day(ALPHA, 4));
    EXPECT_TRUE(kit::wait_until([&] { return kit::folder_names(box.inbox()).empty(); },
                                kit::LEAGUE_ARRIVE_MS))
        << kit::folder_names(box.inbox()).size();
    EXPECT_TRUE(t.market_is_day(ALPHA, 4));

    // Day 5 comes broken first, each copy under a name of its own; then sound.
    ASSERT_EQ(0, t.publish(t.date(5)));
    box.take_back();
    std::string sound = t.coordinator_file(5);
    std::string flipped = sound;
    flipped[4000] = (char)(flipped[4000] ^ 0x10);
    LeagueDay day = t.coordinator_day(5);
    LeaguePublicKey wrong_public;
    LeagueSecretKey wrong_secret;
    ASSERT_EQ(LEAGUE_KEY_OK, league_make_keys(&wrong_public, &wrong_secret));
    std::string resigned(LEAGUE_DAY_FILE_SIZE, '\0');
    ASSERT_EQ(LEAGUE_DAY_OK, league_day_encode(&day, &wrong_secret, (unsigned char *)&resigned[0]));
    const std::vector<std::pair<std::string, std::string>> broken = {
        {name(5, 1), sound.substr(0, 1)},
        {name(5, 2), sound.substr(0, LEAGUE_DAY_FILE_SIZE / 2)},
        {name(5, 3), sound.substr(0, LEAGUE_DAY_FILE_SIZE - 1)},
        {name(5, 4), sound + "x"},
        {name(5, 5), flipped},
        {name(5, 6), resigned},
    };
    std::string before = t.game(ALPHA).read("market.dat") + t.game(ALPHA).read("market.plr");
    box.send(broken);
    EXPECT_TRUE(kit::wait_until(
        [&] { return kit::folder_names(t.game(ALPHA).file("league/bad")).size() == broken.size(); },
        kit::LEAGUE_ARRIVE_MS))
        << kit::read_file(t.hook_log(ALPHA));
    EXPECT_EQ(4, t.applied_day(ALPHA));
    EXPECT_EQ(before, t.game(ALPHA).read("market.dat") + t.game(ALPHA).read("market.plr"));
    box.send({{name(5), sound}});
    ASSERT_TRUE(t.wait_for_day(ALPHA, 5));
    EXPECT_TRUE(t.market_is_day(ALPHA, 5));
    EXPECT_EQ(5u, kit::folder_names(t.game(ALPHA).file("league/days")).size());

    // Every day was applied once, each bad copy logged. The import's lines reach the log
    // when it ends, after the change is made.
    for (const auto &b : broken)
        EXPECT_TRUE(kit::wait_for_text_in_file(t.hook_log(ALPHA), "league: bad " + b.first + ": ",
                                               kit::LEAGUE_ARRIVE_MS))
            << b.first;
    ASSERT_TRUE(kit::wait_for_text_in_file(t.hook_log(ALPHA), "league: applied day 5 of season 1",
                                           kit::LEAGUE_ARRIVE_MS));
    std::string log = kit::read_file(t.hook_log(ALPHA));
    for (int n = 1; n <= 5; n++) {
        std::string applied = "league: applied day " + std::to_string(n) + " of season 1 (";
        size_t at = log.find(applied);
        EXPECT_NE(std::string::npos, at) << n << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find(applied, at + 1)) << n << "\n" << log;
    }

    // The board of another league refused every day, and the ranking sent with each, and
    // kept its market.
    ASSERT_EQ(0, t.net().start(BINKD_COORDINATOR));
    ASSERT_TRUE(kit::wait_until(
        [&] { return kit::folder_names(t.game(OTHER).file("league/refused")).size() == 10; },
        kit::LEAGUE_ARRIVE_MS))
        << kit::read_file(t.hook_log(OTHER));
    EXPECT_EQ(0, t.applied_day(OTHER));
    EXPECT_EQ(other_market, t.game(OTHER).read("market.dat"));
    EXPECT_EQ(other_players, t.game(OTHER).read("market.plr"));
    EXPECT_EQ(0, kit::run_marketctl(t.game(OTHER).path(), {"check"}));
}

}   // namespace
