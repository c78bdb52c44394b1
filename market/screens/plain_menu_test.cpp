// Menus in plain output: an item's key chooses it, and the loop tells in words what the
// marker would show.
#include "market/screens/plain_menu.h"

#include <string>

#include "market/screens/menu_loop.h"
#include "market/screens/menus.h"
#include "market/screens/screen_test_support.h"
#include "market/screens/selections.h"
#include "market/terminal/plain_output.h"

namespace {

class PlainMenu : public ScreenTest {
protected:
    void TearDown() override {
        set_plain_output(0);
        ScreenTest::TearDown();
    }
    void begin_plain(const std::string &keys) {
        begin(keys, 2);
        set_plain_output(1);
    }
};

size_t count_of(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

TEST_F(PlainMenu, AnItemsKeyChoosesItAndNoOtherLetterDoes) {
    const struct {
        int start;
        const char *keys;
        int chosen;
    } cases[] = {
        {0, "c", 2},     // an item's letter
        {0, "g", 6},     // the last item's
        {5, "a", 0},     // from another marked item
        {0, "h\r", 0},   // past the last item: not a key of this menu
        {0, "C\r", 0},   // capitals are not the items' keys
        {3, "2\r", 4},   // the keypad still moves the marker
        {0, "22b", 1},   // a letter after moves
    };
    for (const auto &c : cases) {
        begin_plain(c.keys);
        show_main_menu();
        EXPECT_EQ(c.chosen, run_menu(&MAIN_MENU_SPEC, c.start, nullptr)) << c.keys;
        door_test_end();
    }
}

TEST_F(PlainMenu, TheListTheKeysAndTheMarkedItemAreSaidInWords) {
    begin_plain("2x\r");
    show_main_menu();
    EXPECT_EQ(1, run_menu(&MAIN_MENU_SPEC, 0, nullptr));
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos,
              out.find("MAIN COMMAND MENU\r\na: Brokers Report\r\nb: Company Profile\r\n"));
    EXPECT_NE(std::string::npos, out.find("g: Exit VTX\r\n"));
    size_t first = out.find("Marked: Brokers Report");
    size_t moved = out.find("Marked: Company Profile");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, moved);
    EXPECT_LT(first, moved);
    EXPECT_EQ(2u, count_of(out, "Keys: a to g choose"));   // again after a key not taken
    EXPECT_EQ(std::string::npos, out.find('\x1b'));
    EXPECT_EQ(std::string::npos, out.find("[ ]"));
}

TEST_F(PlainMenu, TheCompanySelectionListsTheCompaniesWithTheirKeys) {
    set_company(0, "IGM", {0, 10, 0, 0}, {0, 5, 0, 0});
    set_company(11, "WHS", {0, 10, 0, 0}, {0, 26, 0, 0});
    begin_plain("l");
    EXPECT_EQ(11, select_company(0));
    std::string out = door_test_output();
    EXPECT_NE(std::string::npos, out.find("a: IGM "));
    EXPECT_NE(std::string::npos, out.find("l: WHS "));
    EXPECT_NE(std::string::npos, out.find("Keys: a to l choose"));
    EXPECT_NE(std::string::npos, out.find("Marked: IGM "));
}

}   // namespace
