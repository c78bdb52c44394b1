// The five transactions of the stock trading menu as a caller makes them on the board: the
// largest quantity each offers, its refusals, the market table cells it rewrites, and what the
// session leaves in market.plr and market.dat.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

enum { BUY = 0, SELL = 1, BUY_SHORT = 2, SELL_SHORT = 3, EXERCISE = 4 };
enum { IGM = 0, LST = 1, SBG = 4, CCC = 6, MMC = 7, SSI = 8, BBM = 9, SXC = 10, WHS = 11 };

int row_of(int company) { return company + 2; }

// Columns of the market table's cells: options, the third cell, preferred, bonds.
int cell_column(int cell) { return 16 + 16 * cell; }

class GameTrading : public ::testing::Test {
protected:
    void SetUp() override { image_ = game::built_in_market(game::today_text()); }

    // Writes the market and the one player, then plays to the stock trading menu.
    ::testing::AssertionResult to_trading_menu(const Player &player) {
        if (game::write_market_file(dir_.file("market.dat"), image_) != 0 ||
            game::write_players_file(dir_.file("market.plr"), {player}) != 0)
            return ::testing::AssertionFailure() << "fixture not written";
        play_.reset(new Play(game::remote_options(dir_, game::name_of(player))));
        ::testing::AssertionResult r = play_->known_to_main_menu();
        if (!r)
            return r;
        play_->choose(2);
        return play_->steps({{"STOCK TRADING MENU", nullptr}, {"Current cash: ", nullptr}});
    }

    // Picks the transaction, the company and, for buying and selling, the kind; then waits
    // for the quantity prompt (or, when refusal is given, that refusal) and returns the
    // prompt line.
    std::string open_trade(int kind, int company, int security, const char *refusal = nullptr) {
        Play &p = *play_;
        p.choose(kind);
        EXPECT_TRUE(p.await("Select a company..."));
        p.choose(company);
        if (kind == BUY || kind == SELL) {
            EXPECT_TRUE(p.await("Select a stock type..."));
            p.choose(security);
        }
        EXPECT_TRUE(p.await(refusal != nullptr ? refusal : "]): "));
        return p.prompt_line();
    }

    // Answers the quantity prompt with a quantity the transaction turns down to nothing.
    void trade_nothing(const std::string &answer) {
        play_->type(answer + "\r");
        EXPECT_TRUE(play_->await("Current cash: "));
        EXPECT_TRUE(play_->screen().contains("STOCK TRADING MENU"));
    }

    // Answers with a quantity that trades; leaves the screen at "Transaction complete...".
    void trade_quantity(const std::string &answer) {
        play_->type(answer + "\r");
        EXPECT_TRUE(play_->await("Transaction complete..."));
    }

    void back_to_menu() {
        EXPECT_TRUE(play_->answer("Press [ENTER] to continue...", "\r"));
        EXPECT_TRUE(play_->await("Current cash: "));
    }

    // Waits out a refusal's 5 seconds, back at the trading menu.
    void refusal_over() { EXPECT_TRUE(play_->await("Current cash: ", 9000)); }

    void quit_from_trading_menu() {
        play_->choose(6);
        ASSERT_TRUE(play_->await("MAIN COMMAND MENU"));
        ASSERT_TRUE(play_->quit());
        ASSERT_TRUE(play_->await("Returning to Kit Test BBS...."));
        EXPECT_EQ(0, play_->wait_for_exit());
    }

    Player saved(const std::string &name) {
        return game::find_player(game::read_players_file(dir_.file("market.plr")), name);
    }
    Market saved_market() {
        Market m;
        EXPECT_TRUE(game::read_market_file(dir_.file("market.dat"), &m));
        return m;
    }

    kit::Screen &screen() { return play_->screen(); }

    GameDir dir_;
    Market image_;
    std::unique_ptr<Play> play_;
};

TEST_F(GameTrading, BuyingOffersWhatTheCashHalfTheIssueAndTheUnitsAvailableAllow) {
    Player p = game::player_record("BUYER ONE", image_, 10000);
    p.holdings[IGM].held[COMMON] = 10;
    p.holdings[CCC].held[PREFERRED] = 495;          // half of CCC's 1000 preferred is 500
    image_.companies[WHS].available[COMMON] = 3;
    ASSERT_TRUE(to_trading_menu(p));

    const struct { int company, kind; const char *prompt; } offers[] = {
        {IGM, COMMON, "  Enter quantity to trade (0-[68]):"},       // 10000 / 145
        {CCC, PREFERRED, "  Enter quantity to trade (0-[5]):"},     // up to half the issue
        {WHS, COMMON, "  Enter quantity to trade (0-[3]):"},        // all that is left
        {LST, PREFERRED, "  Enter quantity to trade (0-[121]):"},   // 10000 / 82
    };
    for (const auto &offer : offers) {
        EXPECT_EQ(offer.prompt, open_trade(BUY, offer.company, offer.kind)) << play_->diagnosis();
        trade_nothing("0");
    }

    // Enter takes the offer
    open_trade(BUY, IGM, COMMON);
    trade_quantity("");
    EXPECT_EQ("     78/$145    ", screen().text_at(cell_column(1), row_of(IGM), 16));
    back_to_menu();
    EXPECT_EQ("  Current cash: $140", play_->prompt_line());

    int bells = screen().bells();
    open_trade(BUY, IGM, OPTIONS, "Sorry, that company does not trade options!");
    EXPECT_EQ("  Sorry, that company does not trade options!", play_->prompt_line());
    refusal_over();
    EXPECT_EQ(bells + 1, screen().bells());

    // The summary: the start counts the 10 IGM held then (and the CCC preferred), not the
    // 78 held now: the 68 bought were paid for with cash already counted. The old count
    // would have said 34675.
    play_->choose(6);
    ASSERT_TRUE(play_->await("MAIN COMMAND MENU"));
    play_->choose(6);
    ASSERT_TRUE(play_->answer("Sure you want to quit (Y/[N]): ", "Y\r"));
    ASSERT_TRUE(play_->await("Press [ENTER] to exit..."));
    EXPECT_TRUE(screen().contains("BUYER you started with a net worth of 24815.")) << play_->diagnosis();
    EXPECT_TRUE(screen().contains("Your current net worth is 24815."));
    play_->type("\r");
    ASSERT_TRUE(play_->await("Returning to Kit Test BBS...."));
    EXPECT_EQ(0, play_->wait_for_exit());

    Player after = saved("BUYER ONE");
    EXPECT_EQ(140, after.cash);
    EXPECT_EQ(78, after.holdings[IGM].held[COMMON]);
    EXPECT_EQ(495, after.holdings[CCC].held[PREFERRED]);
    EXPECT_EQ(0, after.holdings[WHS].held[COMMON]);
    EXPECT_EQ(game::today_text(), game::date_of(after.last_traded));
    Market m = saved_market();
    EXPECT_EQ(image_.companies[IGM].available[COMMON] - 68, m.companies[IGM].available[COMMON]);
    EXPECT_EQ(3, m.companies[WHS].available[COMMON]);
}

TEST_F(GameTrading, SellingOffersAllThatIsHeldAndTheCashNeverWrapsRound) {
    Player p = game::player_record("SELLER TWO", image_, 100);
    p.holdings[LST].held[COMMON] = 40;
    p.holdings[IGM].held[COMMON] = 1000000;
    game::set_price(&image_, IGM, COMMON, 30000);   // 30,000,000,000 dollars' worth
    p.holdings[IGM].last_price[COMMON] = 30000;
    ASSERT_TRUE(to_trading_menu(p));

    open_trade(SELL, LST, PREFERRED, "Sorry, you do not currently hold any preferred stocks!");
    refusal_over();

    EXPECT_EQ("  Enter quantity to trade (0-[40]):", open_trade(SELL, LST, COMMON));
    play_->type("41\r");
    ASSERT_TRUE(play_->await("Sorry, that is not a legal quantity"));
    ASSERT_TRUE(play_->await("]): ", 9000));   // asked again
    trade_quantity("25 shares");
    EXPECT_EQ("     15/$ 75    ", screen().text_at(cell_column(1), row_of(LST), 16));
    back_to_menu();
    EXPECT_EQ("  Current cash: $1975", play_->prompt_line());

    EXPECT_EQ("  Enter quantity to trade (0-[1000000]):", open_trade(SELL, IGM, COMMON));
    trade_quantity("");
    EXPECT_EQ("      0/$30000", screen().text_at(cell_column(1), row_of(IGM), 14));
    back_to_menu();
    EXPECT_EQ("  Current cash: $2147483647", play_->prompt_line());
    quit_from_trading_menu();

    Player after = saved("SELLER TWO");
    EXPECT_EQ(INT32_MAX, after.cash);
    EXPECT_EQ(0, after.holdings[IGM].held[COMMON]);
    EXPECT_EQ(15, after.holdings[LST].held[COMMON]);
    Market m = saved_market();
    EXPECT_EQ(image_.companies[IGM].available[COMMON] + 1000000, m.companies[IGM].available[COMMON]);
    EXPECT_EQ(image_.companies[LST].available[COMMON] + 25, m.companies[LST].available[COMMON]);
}

TEST_F(GameTrading, ShortSalesShowTheShortColumnAndTheBuyBackKeepsTheCashFromGoingBelowZero) {
    Player p = game::player_record("SHORT SELLER", image_, 100);
    p.holdings[WHS].short_shares = 100;
    p.holdings[WHS].short_price = 20;
    game::set_price(&image_, WHS, COMMON, 31);   // up 55%: short of the margin call at 32
    p.holdings[WHS].last_price[COMMON] = 31;
    ASSERT_TRUE(to_trading_menu(p));

    open_trade(SELL_SHORT, WHS, COMMON, "Sorry, you already hold short shares!");
    EXPECT_EQ("      Company      Options      Shares Short      Preferred        Bonds",
              screen().row(1));
    EXPECT_EQ("    100/$ 31    ", screen().text_at(cell_column(1), row_of(WHS), 16));
    EXPECT_EQ("      0/$ 10    ", screen().text_at(cell_column(1), row_of(BBM), 16));
    refusal_over();
    EXPECT_EQ("      Company      Options         Common         Preferred        Bonds",
              screen().row(1));

    // deposit of half the price: 100 / (10 / 2)
    EXPECT_EQ("  Enter quantity to trade (0-[20]):", open_trade(SELL_SHORT, BBM, COMMON));
    trade_quantity("10");
    EXPECT_EQ("     10/$ 10    ", screen().text_at(cell_column(1), row_of(BBM), 16));
    EXPECT_TRUE(screen().cell(cell_column(1) + 6, row_of(BBM)).bold);
    back_to_menu();
    EXPECT_EQ("  Current cash: $50", play_->prompt_line());
    EXPECT_EQ("      0/$ 10    ", screen().text_at(cell_column(1), row_of(BBM), 16));

    open_trade(BUY_SHORT, LST, COMMON, "Sorry, you do not currently hold any short shares!");
    refusal_over();

    // buying back n shares brings (n + n/2) x 20 - n x 31: at most 50 with $50 in hand
    EXPECT_EQ("  Enter quantity to trade (0-[50]):", open_trade(BUY_SHORT, WHS, COMMON));
    trade_quantity("");
    EXPECT_EQ("     50/$ 31    ", screen().text_at(cell_column(1), row_of(WHS), 16));
    back_to_menu();
    EXPECT_EQ("  Current cash: $0", play_->prompt_line());
    quit_from_trading_menu();

    Player after = saved("SHORT SELLER");
    EXPECT_EQ(0, after.cash);
    EXPECT_EQ(50, after.holdings[WHS].short_shares);
    EXPECT_EQ(20, after.holdings[WHS].short_price);   // kept for the shares still short
    EXPECT_EQ(10, after.holdings[BBM].short_shares);
    EXPECT_EQ(10, after.holdings[BBM].short_price);
    Market m = saved_market();
    EXPECT_EQ(image_.companies[WHS].available[COMMON] + 50, m.companies[WHS].available[COMMON]);
    EXPECT_EQ(image_.companies[BBM].available[COMMON] - 10, m.companies[BBM].available[COMMON]);
}

TEST_F(GameTrading, ExercisingOptionsIsBoundByCashIssueUnitsAndOptionsHeld) {
    Player p = game::player_record("OPTION HOLDER", image_, 1200);
    p.holdings[CCC].held[OPTIONS] = 100;
    p.holdings[MMC].held[OPTIONS] = 100;
    p.holdings[MMC].held[COMMON] = 74990;      // half of MMC's 150000 common is 75000
    p.holdings[SSI].held[OPTIONS] = 100;
    image_.companies[SSI].available[COMMON] = 7;
    p.holdings[BBM].held[OPTIONS] = 5;
    p.holdings[SBG].held[OPTIONS] = 5;         // a fund without common stock
    ASSERT_TRUE(to_trading_menu(p));

    const struct { int company; const char *prompt; } offers[] = {
        {MMC, "  Enter quantity to trade (0-[10]):"},
        {SSI, "  Enter quantity to trade (0-[7]):"},
        {BBM, "  Enter quantity to trade (0-[5]):"},
    };
    for (const auto &offer : offers) {
        EXPECT_EQ(offer.prompt, open_trade(EXERCISE, offer.company, COMMON)) << play_->diagnosis();
        trade_nothing("0");
    }

    // the company check comes before the holding check
    open_trade(EXERCISE, SBG, COMMON, "Sorry, that company does not trade common stock!");
    refusal_over();

    EXPECT_EQ("  Enter quantity to trade (0-[30]):", open_trade(EXERCISE, CCC, COMMON));   // 1200 / 40
    trade_quantity("");
    EXPECT_EQ("     70/$  6    ", screen().text_at(cell_column(0), row_of(CCC), 16));
    EXPECT_EQ("     30/$ 23    ", screen().text_at(cell_column(1), row_of(CCC), 16));
    back_to_menu();
    EXPECT_EQ("  Current cash: $0", play_->prompt_line());
    quit_from_trading_menu();

    Player after = saved("OPTION HOLDER");
    EXPECT_EQ(0, after.cash);
    EXPECT_EQ(70, after.holdings[CCC].held[OPTIONS]);
    EXPECT_EQ(30, after.holdings[CCC].held[COMMON]);
    EXPECT_EQ(100, after.holdings[MMC].held[OPTIONS]);
    Market m = saved_market();
    EXPECT_EQ(image_.companies[CCC].available[OPTIONS] + 30, m.companies[CCC].available[OPTIONS]);
    EXPECT_EQ(image_.companies[CCC].available[COMMON] - 30, m.companies[CCC].available[COMMON]);
}

TEST_F(GameTrading, ANothingPriceOffersNothingAndASessionWithoutTradesLeavesTheDayFree) {
    Player p = game::player_record("CAREFUL CALLER", image_, 5000);
    std::string two_days_ago = game::date_of(p.last_traded);
    game::set_price(&image_, SXC, OPTIONS, 0);     // prices the sysop's editor can set
    game::set_price(&image_, WHS, COMMON, 1);      // a deposit of half of $1 is nothing
    image_.companies[CCC].conversion_price = 0;
    p.holdings[CCC].held[OPTIONS] = 10;
    p.holdings[SXC].last_price[OPTIONS] = 0;
    p.holdings[WHS].last_price[COMMON] = 1;
    ASSERT_TRUE(to_trading_menu(p));

    EXPECT_EQ("  Enter quantity to trade (0-[0]):", open_trade(BUY, SXC, OPTIONS));
    trade_nothing("");
    EXPECT_EQ("  Enter quantity to trade (0-[0]):", open_trade(SELL_SHORT, WHS, COMMON));
    trade_nothing("");
    EXPECT_EQ("  Enter quantity to trade (0-[0]):", open_trade(EXERCISE, CCC, COMMON));
    trade_nothing("");
    EXPECT_EQ("  Current cash: $5000", play_->prompt_line());
    quit_from_trading_menu();

    Player after = saved("CAREFUL CALLER");
    EXPECT_EQ(5000, after.cash);
    EXPECT_EQ(two_days_ago, game::date_of(after.last_traded));
    EXPECT_EQ(game::today_text(), game::date_of(after.last_played));
}

}  // namespace
