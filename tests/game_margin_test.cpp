// Margin calls at the start of a session: the notice, the forced sales company by company,
// the wipe-out and the new portfolio it leads to, and a hang-up at the notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// Indexes into both Market::companies and Player::holdings. The main screen also lists a company
// at row index + 2, so these values double as screen coordinates.
enum { IGM = 0, LST = 1, CCC = 6, MMC = 7, BBM = 9, SXC = 10, WHS = 11 };

// What the player holds is no longer available on the market.
void take_from_market(Market *image, const Player &p) {
    // Keeps the two files consistent: a share is either held by the player or available, and a
    // short position also comes out of the available common stock. The tests later count on this
    // when sold or covered shares go back.
    for (int k = 0; k < COMPANY_COUNT; k++) {
        for (int t = 0; t < KIND_COUNT; t++)
            image->companies[k].available[t] -= p.holdings[k].held[t];
        image->companies[k].available[COMMON] -= p.holdings[k].short_shares;
    }
}

// The result is compared with a whole screen row, so the spaces count. The caller pads shares to 7
// characters and cost to 10, as in "     10" and "    960.00".
std::string call_row(const std::string &symbol, const std::string &shares, const std::string &cost) {
    return std::string(26, ' ') + symbol + std::string(10, ' ') + shares + "     " + cost;
}

std::string selling(const std::string &symbol) {
    return "        Insufficient Funds, selling holdings in " + symbol;
}

// Each test adjusts image_ and a player, then calls write_fixture before it starts a session,
// because the game reads both from the files in dir_.
class GameMargin : public ::testing::Test {
protected:
    // The market is dated today so that start-up runs no daily update, which would move the prices
    // the margin sums depend on.
    void SetUp() override { image_ = game::built_in_market(game::today_text()); }

    // Changes image_ as well as writing it: afterwards image_ equals the stored market with the
    // player's shares already taken out, and serves as the baseline for later comparisons.
    void write_fixture(const Player &p) {
        take_from_market(&image_, p);
        ASSERT_EQ(0, game::write_market_file(dir_.file("market.dat"), image_));
        ASSERT_EQ(0, game::write_players_file(dir_.file("market.plr"), {p}));
    }

    // From the start to the margin-call notice's prompt.
    ::testing::AssertionResult to_notice(Play &p) {
        ::testing::AssertionResult r = p.known_to_title();
        if (!r)
            return r;
        p.type("\r");
        // The last prompt is awaited but not answered, so the notice is still on the screen and
        // the test decides between Enter and a hang-up.
        return p.steps({{"PRICE CHANGES SINCE YOU WERE LAST ON", nullptr},
                        {"Press [ENTER] to continue...", "\r"},
                        {"NOTICE: MARGIN CALL", nullptr},
                        {"Press [ENTER] to continue...", nullptr}});
    }

    GameDir dir_;
    Market image_;
};

TEST_F(GameMargin, ForcedSalesGoCompanyByCompanyUntilTheCashCoversEachCall) {
    Player p = game::player_record("MARGIN CALLED", image_, 100);
    p.holdings[SXC].short_shares = 10;
    p.holdings[SXC].short_price = 80;               // called at 80 x 6 / 5 = 96
    // The price sits exactly on the threshold, so this also checks that reaching it is enough for
    // a call.
    game::set_price(&image_, SXC, COMMON, 96);
    p.holdings[WHS].short_shares = 100;
    p.holdings[WHS].short_price = 20;               // called at 20 x 8 / 5 = 32
    game::set_price(&image_, WHS, COMMON, 32);
    p.holdings[IGM].held[COMMON] = 10;              // 1450
    p.holdings[LST].held[COMMON] = 5;               // 375
    p.holdings[CCC].held[OPTIONS] = 20;             // 120
    p.holdings[CCC].held[COMMON] = 10;              // 230
    p.holdings[BBM].held[COMMON] = 50;              // 500
    p.holdings[SXC].held[OPTIONS] = 3;              // never needed
    // player_record ran before the two set_price calls, so the last prices are brought level with
    // the final market here.
    for (int k = 0; k < COMPANY_COUNT; k++)
        for (int t = 0; t < KIND_COUNT; t++)
            p.holdings[k].last_price[t] = image_.companies[k].price[t][0];
    write_fixture(p);

    Play play(game::remote_options(dir_, "Margin Called"));
    ASSERT_TRUE(to_notice(play));
    kit::Screen &s = play.screen();
    // SXC first: its deposit (400) and the IGM sale cover its 960; then WHS: 4160 due in all
    int first = s.find_row(call_row("SXC", "     10", "    960.00"));
    ASSERT_GT(first, 0) << play.diagnosis();
    const std::string expected[] = {
        call_row("SXC", "     10", "    960.00"),
        selling("IGM"),
        call_row("WHS", "    100", "   3200.00"),
        selling("LST"),
        selling("CCC"),
        selling("BBM"),
    };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(expected[i], s.row(first + i)) << play.diagnosis();
    EXPECT_FALSE(s.contains("selling holdings in SXC"));
    EXPECT_FALSE(s.contains("you are wiped out"));
    play.type("\r");

    ASSERT_TRUE(play.await("Current cash: "));
    EXPECT_EQ("  Current cash: $15", play.prompt_line());   // 100 + 400 + 1000 + 3175 - 4160
    // Column 16 shows options and column 32 common stock, as quantity/price: the 3 SXC options
    // survive and the WHS short is gone without leaving shares behind.
    EXPECT_EQ("      3/$ 12    ", s.text_at(16, SXC + 2, 16));
    EXPECT_EQ("      0/$ 32    ", s.text_at(32, WHS + 2, 16));
    ASSERT_TRUE(play.quit());
    EXPECT_EQ(0, play.wait_for_exit());

    Player after = game::find_player(game::read_players_file(dir_.file("market.plr")), "MARGIN CALLED");
    EXPECT_EQ(15, after.cash);
    EXPECT_EQ(0, after.holdings[SXC].short_shares);
    EXPECT_EQ(0, after.holdings[WHS].short_shares);
    EXPECT_EQ(0, after.holdings[IGM].held[COMMON]);
    EXPECT_EQ(0, after.holdings[CCC].held[OPTIONS]);
    EXPECT_EQ(0, after.holdings[BBM].held[COMMON]);
    EXPECT_EQ(3, after.holdings[SXC].held[OPTIONS]);
    Market m;
    ASSERT_TRUE(game::read_market_file(dir_.file("market.dat"), &m));
    // image_ already lacks the player's shares, so covering the short of 100 must raise the
    // available stock by exactly 100. The sold holdings return the same way, and the unsold SXC
    // options leave their figure unchanged.
    EXPECT_EQ(image_.companies[WHS].available[COMMON] + 100, m.companies[WHS].available[COMMON]);
    EXPECT_EQ(image_.companies[SXC].available[COMMON] + 10, m.companies[SXC].available[COMMON]);
    EXPECT_EQ(image_.companies[CCC].available[OPTIONS] + 20, m.companies[CCC].available[OPTIONS]);
    EXPECT_EQ(image_.companies[BBM].available[COMMON] + 50, m.companies[BBM].available[COMMON]);
    EXPECT_EQ(image_.companies[SXC].available[OPTIONS], m.companies[SXC].available[OPTIONS]);
}

TEST_F(GameMargin, AWipedOutPlayerEndsTheSessionAndStartsAgainWithANewPortfolio) {
    Player p = game::player_record("OVER REACHED", image_, 0);
    p.graphics_mode = 1;
    p.holdings[WHS].short_shares = 1000;
    p.holdings[WHS].short_price = 20;
    // At 40 the short costs 40000 to cover. The deposit of 10000 and the IGM sale of 1450 cannot
    // reach that, so the player is wiped out.
    game::set_price(&image_, WHS, COMMON, 40);
    p.holdings[WHS].last_price[COMMON] = 40;
    p.holdings[IGM].held[COMMON] = 10;
    write_fixture(p);

    {
        Play play(game::remote_options(dir_, "Over Reached"));
        ASSERT_TRUE(to_notice(play));
        EXPECT_TRUE(play.screen().contains(selling("IGM")));
        EXPECT_TRUE(play.screen().contains("        Insufficient Funds, you are wiped out"));
        play.type("\r");
        ASSERT_TRUE(play.await("SCORING SUMMARY"));
        ASSERT_TRUE(play.answer("Press [ENTER] to exit...", "\r"));
        ASSERT_TRUE(play.await("Returning to Kit Test BBS...."));
        EXPECT_EQ(0, play.wait_for_exit());
    }
    Player broke = game::find_player(game::read_players_file(dir_.file("market.plr")), "OVER REACHED");
    // The shortfall of 28550 is not carried as a debt: cash is stored as zero, and the short
    // position is closed.
    EXPECT_EQ(0, broke.cash);
    EXPECT_EQ(0, broke.net_worth);
    EXPECT_EQ(0, broke.holdings[IGM].held[COMMON]);
    EXPECT_EQ(0, broke.holdings[WHS].short_shares);

    // Read between the two visits, as the baseline for the shares the new portfolio takes from the
    // market.
    Market m;
    ASSERT_TRUE(game::read_market_file(dir_.file("market.dat"), &m));
    Play again(game::remote_options(dir_, "Over Reached"));
    // The steps are spelled out because the wipe-out notice comes between the sign-on and the
    // title screen.
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(again.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(again.await(" Notice, you are wiped out. Creating new portfolio..."));
    ASSERT_TRUE(again.answer("Press [ENTER] to continue...", "\r"));
    ASSERT_TRUE(again.await("KIT TITLE SCREEN IBM"));   // not a new player: the mode is kept
    ASSERT_TRUE(again.await("Press [ENTER] to continue..."));
    ASSERT_TRUE(again.title_to_main_menu());
    EXPECT_EQ("  Current cash: $2000", again.prompt_line());
    ASSERT_TRUE(again.quit());
    EXPECT_EQ(0, again.wait_for_exit());

    std::vector<Player> players = game::read_players_file(dir_.file("market.plr"));
    // The new portfolio replaces the old record under the same name; no second one is added.
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(2000, players[0].cash);
    EXPECT_EQ(10, players[0].holdings[IGM].held[COMMON]);
    EXPECT_EQ(10, players[0].holdings[MMC].held[COMMON]);
    EXPECT_EQ(1, players[0].graphics_mode);
    Market later;
    ASSERT_TRUE(game::read_market_file(dir_.file("market.dat"), &later));
    // The 10 IGM shares given to the player are drawn from the available stock, not created.
    EXPECT_EQ(m.companies[IGM].available[COMMON] - 10, later.companies[IGM].available[COMMON]);
}

TEST_F(GameMargin, AHangUpAtTheNoticeSettlesNothing) {
    Player p = game::player_record("HANGS UP", image_, 100);
    p.holdings[WHS].short_shares = 100;
    p.holdings[WHS].short_price = 20;
    game::set_price(&image_, WHS, COMMON, 32);
    p.holdings[IGM].held[COMMON] = 10;
    p.holdings[IGM].crash_count[COMMON] = 1;   // a crash not yet reported
    write_fixture(p);
    // Taken after write_fixture and before the session starts, so the comparison below is byte for
    // byte against what the game found.
    std::string players_before = dir_.read("market.plr");
    std::string market_before = dir_.read("market.dat");

    Play play(game::remote_options(dir_, "Hangs Up"));
    ASSERT_TRUE(to_notice(play));
    play.session().hang_up();
    EXPECT_EQ(1, play.wait_for_exit());
    // The unchanged file also keeps the crash count of 1, so that crash is still waiting to be
    // reported.
    EXPECT_EQ(players_before, dir_.read("market.plr"));   // the next visit is called again
    EXPECT_EQ(market_before, dir_.read("market.dat"));
    EXPECT_FALSE(dir_.has("market.bul"));
}

}  // namespace
