// A caller's way into the game and out again, as the caller's terminal shows it: the sign-on,
// the new player's screens, the reports, the main screen, the scoring summary, the bulletin
// the board shows, and the refusal of a second trading session on one day.
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/game_fixture.h"

namespace {

using game::GameDir;
using game::Play;

// The cast to unsigned char keeps toupper defined for bytes above 127, which a plain char may hold
// as negative values. The text comes in by value, so the caller's string stays as it was.
std::string upper(std::string text) {
    for (char &c : text)
        c = (char)toupper((unsigned char)c);
    return text;
}

// Builds the text of a numbered file: a count of 18 gives lines ending in 01 to 18, each closed by
// CR LF. The two-digit number lets a page break be checked by the exact line it falls on. A line
// has to fit in the 64-byte buffer, or snprintf would cut off its line end.
std::string numbered_lines(const std::string &prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; i++) {
        char line[64];
        snprintf(line, sizeof line, "%s %02d\r\n", prefix.c_str(), i);
        text += line;
    }
    return text;
}

// One session played from first screen to exit, then the files it left behind. The steps depend on
// each other: each waits for a prompt before typing, and the files are read after the door has
// ended.
TEST(GameSignOn, ANewCallerFromTheSignOnToTheBoard) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    // The three stored players stand out of net-worth order, with the one marked -1 in the middle,
    // so the bulletin at the end comes out right only if it is sorted and that record is left out.
    Player rich = game::player_record("RICH PLAYER", image, 100);
    rich.net_worth = 9000;
    Player poor = game::player_record("POOR PLAYER", image, 100);
    poor.net_worth = 100;
    Player gone = game::player_record("GONE PLAYER", image, 0);
    gone.net_worth = -1;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {rich, gone, poor}));
    // Eighteen lines are one more than the first page holds: rows 4 to 20 take 17, so the last
    // line must wait for the second page.
    dir.write("market.new", numbered_lines("NEW PLAYER LINE", 18));
    // The percent sign would be altered if the manual were passed through as a format string; the
    // text is expected on the screen unchanged.
    dir.write("market.doc", "THE PLAYER MANUAL\r\nSecond line, 100% literal\r\n");

    Play p(game::remote_options(dir, "Jane Trader"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.await("Remember to set your Num Lock key..."));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    EXPECT_EQ("The Vantrelium Stock Exchange", p.screen().row(2));
    EXPECT_EQ("Version 4.00 - 05/10/05", p.screen().row(3));
    EXPECT_EQ("Requires ANSI/VT100 support", p.screen().row(5));
    p.type("\r");

    // the graphics choice takes only 0, 1 or 2, and echoes nothing
    ASSERT_TRUE(p.await("Please select graphics mode (0-2): "));
    int prompt_row = p.screen().find_row("Please select graphics mode (0-2):");
    EXPECT_EQ("           T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E", p.screen().row(1));
    EXPECT_TRUE(p.screen().contains("[2] IBM exteded w/color"));
    // Neither key is a valid choice. A refused key brings no text to wait for, so the screen is
    // left to settle before the prompt row is compared with what it was.
    p.type("x5");
    p.session().settle(300);
    EXPECT_EQ("        Please select graphics mode (0-2):", p.screen().row(prompt_row)) << p.diagnosis();
    // No Enter follows: the single key makes the choice. It comes back at the end as graphics_mode
    // 1 in the saved record.
    p.type("1");

    // the new-player text in the chosen mode: 17 lines on the first page
    ASSERT_TRUE(p.await("NEW PLAYER LINE 17"));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    EXPECT_EQ("╔═", p.screen().text_at(0, 0, 2));
    EXPECT_EQ("NEW PLAYER LINE 01", p.screen().row(4));
    EXPECT_EQ("NEW PLAYER LINE 17", p.screen().row(20));
    EXPECT_FALSE(p.screen().contains("NEW PLAYER LINE 18"));
    p.type("\r");
    ASSERT_TRUE(p.await("NEW PLAYER LINE 18"));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    // the erase leaves the prompt's first column: the 56-character prompt loses 55
    EXPECT_EQ(" NEW PLAYER LINE 18", p.screen().row(21)) << p.diagnosis();
    p.type("\r");

    // the documentation menu asks again until 1, 2 or 3
    ASSERT_TRUE(p.answer("Enter desired function (1-3): ", "9\r"));
    ASSERT_TRUE(p.answer("Enter desired function (1-3): ", "1\r"));
    ASSERT_TRUE(p.await("Second line, 100% literal"));
    EXPECT_TRUE(p.screen().contains("THE PLAYER MANUAL"));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    EXPECT_FALSE(p.screen().contains("Editor access granted..."));   // not the sysop
    p.type("\r");

    // a new player's price changes: nothing moved, dashes where nothing is traded
    ASSERT_TRUE(p.await("PRICE CHANGES SINCE YOU WERE LAST ON"));
    ASSERT_TRUE(p.await("Press [ENTER] to continue..."));
    // The IGM row anchors the table, and CCC is checked six rows below it. The two differ in the
    // first figure: IGM shows a dash there, CCC a price change of 0.00.
    int igm = p.screen().find_row("IGM");
    ASSERT_GT(igm, 0) << p.diagnosis();
    EXPECT_EQ("            IGM            -         0.00          0.00            -",
              p.screen().row(igm));
    EXPECT_EQ("            CCC         0.00         0.00          0.00            -",
              p.screen().row(igm + 6));
    p.type("\r");

    // the main screen: the opening gift of IGM and MMC shares, $2000
    ASSERT_TRUE(p.await("MAIN COMMAND MENU"));
    ASSERT_TRUE(p.await("Current cash: "));
    kit::Screen &s = p.screen();
    EXPECT_EQ("  Current cash: $2000", s.row(23));
    // The expected row is put together from 16-character columns. The first two fill columns 0 to
    // 31, so the holding starts at column 32: 10 shares at $145.
    EXPECT_EQ(std::string("        IGM     ") + "      ---       " + "     10/$145    " +
                  "      0/$165    " + "      ---",
              s.row(2));
    // MMC is companies[7] and IGM companies[0]; with IGM on row 2, MMC falls on row 2 + 7 = 9. The
    // same column 32 holds its 10 shares at $26.
    EXPECT_EQ("     10/$ 26    ", s.text_at(32, 9, 16));   // MMC
    // The row is cut at its first bracket so that whatever stands to the left of the menu does not
    // matter. The diamond is on this entry; Exit VTX, six rows further down on row 21, has an
    // empty box.
    EXPECT_EQ("[♦] Brokers Report", s.row(15).substr(s.row(15).find("[")));
    EXPECT_EQ("[ ] Exit VTX", s.text_at(30, 21, 12));

    // "no" keeps the session; "yes" ends it with the summary
    p.choose(6);
    ASSERT_TRUE(p.answer("Sure you want to quit (Y/[N]): ", "n\r"));
    ASSERT_TRUE(p.await("Current cash: "));
    EXPECT_TRUE(s.contains("MAIN COMMAND MENU"));
    p.choose(6);
    ASSERT_TRUE(p.answer("Sure you want to quit (Y/[N]): ", "y\r"));
    ASSERT_TRUE(p.await("Press [ENTER] to exit..."));
    EXPECT_TRUE(s.contains("SCORING SUMMARY"));
    // The gift counts as part of the starting worth: 2000 cash + 10 x 145 + 10 x 26 = 3710.
    // Nothing was bought or sold, so the current worth is the same figure.
    EXPECT_TRUE(s.contains("        JANE you started with a net worth of 3710.")) << p.diagnosis();
    EXPECT_TRUE(s.contains("        Your current net worth is 3710."));
    p.type("\r");
    ASSERT_TRUE(p.await("Returning to Kit Test BBS...."));
    // The files below are read once the process has ended, so that its closing saves are complete.
    EXPECT_EQ(0, p.wait_for_exit());

    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    // Three stored players and the new one make four. Jane is added at the end, at index 3; the
    // record with net worth -1 is not reused for her.
    ASSERT_EQ(4u, players.size());
    EXPECT_EQ("JANE TRADER", game::name_of(players[3]));
    EXPECT_EQ(3710, players[3].net_worth);
    EXPECT_EQ(1, players[3].graphics_mode);
    EXPECT_EQ(1, players[3].calls_today);
    EXPECT_EQ(game::today_text(), game::date_of(players[3].last_played));
    EXPECT_EQ("Jan 01 1900", game::date_of(players[3].last_traded));   // nothing traded
    Market after;
    ASSERT_TRUE(game::read_market_file(dir.file("market.dat"), &after));
    // The gift shares come out of the market's supply, 10 from each of the two companies. The
    // image in memory still holds the figures from before the session.
    EXPECT_EQ(image.companies[0].available[COMMON] - 10, after.companies[0].available[COMMON]);
    EXPECT_EQ(image.companies[7].available[COMMON] - 10, after.companies[7].available[COMMON]);

    // the bulletin: richest first, the player who is gone never listed
    std::string bulletin = dir.read("market.bul");
    const std::string head =
        "\n\n"
        "         T H E   Z O D O D I V U Z A   S T O C K   E X C H A N G E\n"
        "                        T O P   1 0   T Y C O O N S\n"
        "\n\n"
        "                  Last updated: ";
    ASSERT_EQ(head, bulletin.substr(0, head.size())) << bulletin;
    // The time stamp changes from run to run, so only its length is checked; the text before and
    // after it is compared exactly.
    size_t stamp_end = bulletin.find('\n', head.size());
    ASSERT_NE(std::string::npos, stamp_end);
    EXPECT_EQ(24u, stamp_end - head.size()) << bulletin;   // "Wed Dec  2 09:15:00 2026"
    const std::string rest =
        "\n\n"
        "                Player Name                   Net Worth  \n"
        "     -----------------------------------------------------------------\n"
        "       RICH PLAYER            9000\n"
        "       JANE TRADER            3710\n"
        "       POOR PLAYER             100\n";
    // The comparison starts at the newline that ends the stamp and runs to the end of the file, so
    // an extra player or a trailing line would fail it too.
    EXPECT_EQ(rest, bulletin.substr(stamp_end)) << bulletin;
}

// Both sessions use the same name and the same stored record, so the difference in outcome comes
// from how they are started: remote_options for the board, local_options for the console.
TEST(GameSignOn, ACallerWhoTradedTodayIsTurnedAwayByTheBoardButPlaysAtTheConsole) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    // the sysop's editor stores names blank-filled to 31 characters
    std::string stored = upper(game::console_name());
    // NAME_SIZE - 1 leaves room for the terminating zero. The name given at sign-on has no such
    // blanks, so the lookup must match in spite of them.
    stored.resize(NAME_SIZE - 1, ' ');
    Player known = game::player_record(stored, image, 4321);
    // Today's date in last_traded is what gets the caller refused. With last_played also today,
    // the call count carries on from 1 and reaches 2 after the console session.
    game::set_text(known.last_traded, DATE_SIZE, game::today_text());
    game::set_text(known.last_played, DATE_SIZE, game::today_text());
    known.calls_today = 1;
    known.graphics_mode = 2;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {known}));
    std::string before = dir.read("market.plr");

    {
        Play board(game::remote_options(dir, game::console_name()));
        ASSERT_TRUE(board.start());
        ASSERT_TRUE(board.answer("Press [ENTER] to continue...", "\r"));
        // The first prompt belongs to the opening screen and has been answered; this one closes
        // the refusal, so its text is complete when it is checked.
        ASSERT_TRUE(board.await("Press [ENTER] to continue..."));
        kit::Screen &s = board.screen();
        EXPECT_TRUE(s.contains("        Sorry,"));
        EXPECT_TRUE(s.contains("        You have already traded stocks today."));
        EXPECT_TRUE(s.contains("        You may only do this once per day."));
        EXPECT_TRUE(s.contains("        Try again tomorrow."));
        board.type("\r");
        ASSERT_TRUE(board.await("Returning to Kit Test BBS...."));
        // A refusal ends with status 1, where a session that was played ends with 0. The player
        // file must be the same byte for byte, so the refused call is not counted in it.
        EXPECT_EQ(1, board.wait_for_exit());
        EXPECT_EQ(before, dir.read("market.plr"));
        EXPECT_FALSE(dir.has("market.bul"));
    }

    Play console(game::local_options(dir));
    // The colour title goes with the graphics_mode 2 stored in the record.
    ASSERT_TRUE(console.known_to_title("KIT TITLE SCREEN COLOUR"));
    EXPECT_TRUE(console.screen().contains("Editor access granted..."));   // always at the console
    ASSERT_TRUE(console.title_to_main_menu());
    EXPECT_EQ("  Current cash: $4321", console.prompt_line());
    ASSERT_TRUE(console.quit());
    EXPECT_EQ(0, console.wait_for_exit());
    EXPECT_FALSE(console.screen().contains("Returning to"));

    std::vector<Player> players = game::read_players_file(dir.file("market.plr"));
    ASSERT_EQ(1u, players.size());   // found again, not added as a new player
    EXPECT_EQ(4321, players[0].cash);
    EXPECT_EQ(2, players[0].calls_today);
    EXPECT_EQ(2, players[0].graphics_mode);
    EXPECT_EQ(game::today_text(), game::date_of(players[0].last_traded));
    // A console session leaves no bulletin, whereas the remote session in the test above writes
    // one when it ends.
    EXPECT_FALSE(dir.has("market.bul"));
}

// A refused caller who hangs up at the refusal's prompt has not played either: nothing is
// booked or saved, exactly as after Enter there.
TEST(GameSignOn, ARefusedCallerWhoHangsUpAtThePromptBooksNothing) {
    GameDir dir;
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    Player known = game::player_record("JANE TRADER", image, 4321);
    game::set_text(known.last_traded, DATE_SIZE, game::today_text());
    game::set_text(known.last_played, DATE_SIZE, game::today_text());
    known.calls_today = 1;
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"), {known}));
    // Both files are kept as raw bytes, so any change at all shows, even in a field this test does
    // not name.
    const std::string players_before = dir.read("market.plr");
    const std::string market_before = dir.read("market.dat");

    // Both rounds share one directory. The second relies on the first having changed nothing: it
    // needs the same trading date to be refused again and is compared with the same bytes.
    for (bool by_signal : {false, true}) {
        Play board(game::remote_options(dir, "Jane Trader"));
        ASSERT_TRUE(board.start());
        ASSERT_TRUE(board.answer("Press [ENTER] to continue...", "\r"));
        ASSERT_TRUE(board.await("You have already traded stocks today."));
        // Waiting for the prompt makes sure that the hang-up or SIGHUP arrives while the door is
        // waiting for a key at the refusal, not earlier.
        ASSERT_TRUE(board.await("Press [ENTER] to continue..."));
        if (by_signal)
            board.session().signal(SIGHUP);
        else
            board.session().hang_up();
        // The refusal's status 1 must survive the lost caller; a hang-up during ordinary play ends
        // with 0.
        EXPECT_EQ(1, board.wait_for_exit()) << by_signal;
        EXPECT_EQ(players_before, dir.read("market.plr")) << by_signal;
        EXPECT_EQ(market_before, dir.read("market.dat")) << by_signal;
        EXPECT_FALSE(dir.has("market.bul")) << by_signal;
    }
}

// The name appears in three spellings: Jane Trader in market.cfg, JANE TRADER in the player file
// and jane trader at sign-on. The caller must match both the stored record and the fourth line of
// the configuration.
TEST(GameSignOn, TheConfiguredSysopIsGrantedTheEditorOnTheBoardWhateverTheCase) {
    GameDir dir;
    dir.write("market.cfg", "Kit Test BBS\nmarket.doc\nmarket.bul\nJane Trader\nsecret\n");
    Market image = game::built_in_market(game::today_text());
    ASSERT_EQ(0, game::write_market_file(dir.file("market.dat"), image));
    ASSERT_EQ(0, game::write_players_file(dir.file("market.plr"),
                                          {game::player_record("JANE TRADER", image, 700)}));
    Play p(game::remote_options(dir, "jane trader"));
    ASSERT_TRUE(p.known_to_title("KIT TITLE SCREEN PLAIN"));
    EXPECT_TRUE(p.screen().contains("Editor access granted...")) << p.diagnosis();
    EXPECT_TRUE(p.screen().contains("Enter CTRL E in main menu to enter the editor."));
    // Everything under test is on the title screen, so the session is cut off here, with no exit
    // status or saved file to check.
    p.session().kill();
}

}  // namespace
