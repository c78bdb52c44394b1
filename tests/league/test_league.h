// A test league on loopback: a coordinator and its boards, each with a binkd of its own
// (binkd_net.h), the coordinator's folder made and fed by the real marketctl, and each board a
// game directory that joined the league with marketctl. What the boards hold is read back with
// the game's own record transfers and compared with the coordinator's kept days.
//
//   TestLeague t({"alpha", "beta"}, {true, false});   // alpha imports from binkd's exec hook
//   ASSERT_TRUE(t.ok());
//   ASSERT_EQ(0, t.publish(t.date(1)));
//   ASSERT_TRUE(t.wait_for_day(1, 1));
//   EXPECT_TRUE(t.market_is_day(1, t.coordinator_day(1)));
//
// Every board starts from the built-in market dated the day before day 1, with the players of
// league_players() holding part of every issue (the callers of LEAGUE_CALLERS, each of whom
// may trade once a day); a board's exec hook runs
// `marketctl --dir GAMEDIR league import`, its output appended to hook_log(board).
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/league/league_day.h"
#include "common/league/league_keys.h"
#include "common/league/league_state.h"
#include "common/records.h"
#include "tests/fixtures/game_fixture.h"
#include "tests/kit/marketctl_run.h"
#include "tests/league/binkd_net.h"

namespace kit {

constexpr char TEST_LEAGUE_NAME[] = "Loopback League";
constexpr int LEAGUE_CALLERS = 12;        // "CALLER 1" to "CALLER 12" on every board
constexpr int LEAGUE_ARRIVE_MS = 60000;   // a day's way through binkd takes a second or two

// A board's first players: one per name, holding 20 units of every issue, last on two days
// before `today`; and one who left long ago (dropped by the first day's rewrite), "GONE LONG".
std::vector<Player> league_players(const Market &image, const std::vector<std::string> &names);

// Compares two markets field by field, except the available counts; the first difference.
::testing::AssertionResult same_league_market(const Market &board, const Market &league);

// What the game's one-board rewrite makes of players_bytes (a market.plr) for a day with the
// market `image` and the date `today`, the market's date before it being `previous`: the bytes
// of market.tmp that prepare_player_rewrite writes, worked in a scratch folder.
std::string one_board_rewrite(const std::string &players_bytes, const Market &image,
                              const std::string &today, const std::string &previous);

// A caller's session on a board, played through the game's screens: the known player `name`
// signs on (the start applies what waits in the inbox), at_menu runs at the main menu, then
// the caller buys one common share of `buy` and sells one of `sell` and quits.
::testing::AssertionResult play_session(const game::GameDir &dir, const std::string &name, int buy,
                                        int sell, const std::function<void()> &at_menu = nullptr);

class TestLeague {
public:
    // A coordinator and one board per tag (letters and digits); hooks[i] says whether board
    // i + 1 imports from binkd's exec hook. league_names[i], when given and not empty, is the
    // league name board i + 1 joins (a board configured for another league). With sealing,
    // every board has a key of its own (`league keygen`), the coordinator's roster holds its
    // public half, and the board joins with an outbox and the secret key, so it seals its
    // activity and binkd carries it to the coordinator's inbox. Nothing runs yet but the
    // folders are made and the league set up; start() starts every binkd.
    TestLeague(const std::vector<std::string> &tags, const std::vector<bool> &hooks,
               const std::vector<std::string> &league_names = {}, bool sealing = false);
    bool ok() const { return ok_; }
    int start();

    BinkdNet &net() { return *net_; }
    int boards() const { return (int)tags_.size(); }
    const std::string &tag(int board) const { return tags_[board - 1]; }
    game::GameDir &game(int board) { return *games_[board - 1]; }
    const std::string &coordinator_dir() const { return coordinator_; }
    std::string hook_log(int board) const;
    const LeaguePublicKey &coordinator_key() const { return key_; }
    // With sealing: the board's key files, and the coordinator's one inbox.
    std::string board_key_file(int board) const;
    std::string board_public_key_file(int board) const;
    std::string coordinator_inbox() const { return coordinator_ + "/inbox"; }

    // The date of league day n: day 3 is the first of last month, so day 3 turns the month
    // and every day up to the 28th lies before today.
    std::string date(int n) const;
    // `marketctl league publish --date DATE` on the coordinator: its exit status.
    int publish(const std::string &date);
    // The coordinator's kept day n of season 1, as signed.
    LeagueDay coordinator_day(int n) const;
    std::string coordinator_file(int n) const;
    // The file name the coordinator gives day n for a board.
    std::string day_file_name(int board, int n) const;

    // The day a board's market.lgd names (0: none yet, -1: unreadable).
    int applied_day(int board);
    // Waits until the board's market.lgd names day n and the change that applied it is whole
    // (the game's data lock taken and let go).
    bool wait_for_day(int board, int n, int timeout_ms = LEAGUE_ARRIVE_MS);
    Market board_market(int board);
    std::vector<Player> board_players(int board);
    // The board's market equals the coordinator's day n, and marketctl check passes.
    ::testing::AssertionResult market_is_day(int board, int n);

private:
    std::vector<std::string> tags_;
    std::unique_ptr<TempDir> root_;
    std::unique_ptr<BinkdNet> net_;
    std::vector<std::unique_ptr<game::GameDir>> games_;
    std::string coordinator_;
    std::string keys_;
    LeaguePublicKey key_;
    bool ok_ = false;
};

}   // namespace kit
