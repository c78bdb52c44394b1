#include "market/terminal/plain_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_test_io.h"
#include "market/terminal/terminal.h"

namespace {

class PlainOutput : public ::testing::Test {
protected:
    void SetUp() override {
        door_test_begin("");
        set_plain_output(1);
    }
    void TearDown() override {
        set_plain_output(0);
        door_test_end();
    }
};

std::string plain(const std::string &text) {
    std::vector<char> out(text.size() + 1);
    size_t length = plain_text(text.data(), text.size(), out.data());
    return std::string(out.data(), length);
}

TEST_F(PlainOutput, KeepsTheWordsAndDropsWhatIsDrawing) {
    const struct {
        std::string text, sent;
    } cases[] = {
        {"\x1b[1;37;42mTHE\x1b[0m MARKET\x1b[K\r\n", "THE MARKET\r\n"},
        {"\xC9\xCD\xCD\xBB\r\n", "\r\n"},          // a box line: nothing
        {"\xBA  T H E\xBA\r\n", "  T H E \r\n"},   // a run between words: one blank
        {"\x1b[1m[\x04]\x1b[2D Buy", " Buy"},      // the menu marker
        {"  Press [ENTER] to continue...", "  Press ENTER to continue..."},
        {"Sure (Y/[N]): ", "Sure (Y/N): "},
        {"Error\x07", "Error\x07"},         // the bell stays
        {"ab\b \b\tc", "ab\b \b\tc"},       // echo erasing, a tab
        {"Caf\x82 \x84", "Caf\x82 \x84"},   // code page letters stay
        {"\x1b"
         "cA\x1b[?25lB",
         "AB"},   // other sequences too
    };
    for (const auto &c : cases) {
        set_plain_output(1);
        EXPECT_EQ(c.sent, plain(c.text)) << c.text;
    }
}

TEST_F(PlainOutput, ASequenceSplitBetweenTwoTextsIsDroppedWhole) {
    EXPECT_EQ("A", plain("A\x1b[1;3"));
    EXPECT_EQ("B", plain("7mB"));
}

// What the caller gets of the screen writers' calls: a line feed for a positioning or a
// clear only where a line has not just ended, nothing for erasing.
TEST_F(PlainOutput, PositioningAndClearingBecomeLineFeeds) {
    put_text("Current cash: $1000");
    set_cursor(30, 15);
    put_text("a: Brokers Report\r\n");
    set_cursor(30, 16);
    clear_line();
    put_text("b: Company Profile");
    clear_screen();
    put_text("TITLE");
    EXPECT_EQ("Current cash: $1000\r\na: Brokers Report\r\nb: Company Profile\r\n\r\nTITLE",
              door_test_output());
}

}   // namespace
