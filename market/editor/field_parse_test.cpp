// The rules of the editor's fields, answer by answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "market/editor/field_parse.h"

namespace {

// Feeds tables of typed answers to the field functions and checks two things for each: the
// returned FieldAnswer and what is left in the target. Every target starts with a known old value,
// so a refused or empty answer that still writes shows up as a mismatch. The number tests cover
// range first and then field width. The text tests compare contents first and then look for bytes
// written past the end of a field.
TEST(FieldNumber, ReadsATypedPrefixWithinTheFieldsRange) {
    // Pairs on either side of a limit, such as 32767 and 32768 or 9 and 10, pin high as inclusive.
    // The rows that would wrap need the range check to come before any narrowing: 65536 cut to 16
    // bits is 0, which lies inside 0..32767 and would be stored.
    const struct {
        const char *answer;
        long low, high;
        int result;
        long value;                  // stored value (the old 77 when not stored)
    } cases[] = {
        {"", 0, FIELD_COUNT_MAX, FIELD_EMPTY, 77},
        {"0", 0, FIELD_COUNT_MAX, FIELD_STORED, 0},
        {"12", 0, FIELD_COUNT_MAX, FIELD_STORED, 12},
        {"   12", 0, FIELD_COUNT_MAX, FIELD_STORED, 12},
        {"+12", 0, FIELD_COUNT_MAX, FIELD_STORED, 12},
        {"12x", 0, FIELD_COUNT_MAX, FIELD_STORED, 12},
        {"12 34", 0, FIELD_COUNT_MAX, FIELD_STORED, 12},
        {"abc", 0, FIELD_COUNT_MAX, FIELD_STORED, 0},      // letters mean 0
        {" ", 0, FIELD_COUNT_MAX, FIELD_STORED, 0},
        {"-", 0, FIELD_COUNT_MAX, FIELD_STORED, 0},
        {"-0", 0, FIELD_COUNT_MAX, FIELD_STORED, 0},
        {"-1", 0, FIELD_COUNT_MAX, FIELD_REFUSED, 77},
        {" -25", 0, FIELD_COUNT_MAX, FIELD_REFUSED, 77},
        {"2147483647", 0, FIELD_COUNT_MAX, FIELD_STORED, 2147483647L},
        {"2147483648", 0, FIELD_COUNT_MAX, FIELD_REFUSED, 77},     // beyond 32 bits
        {"4294967296", 0, FIELD_COUNT_MAX, FIELD_REFUSED, 77},     // would wrap to 0
        {"99999999999999999999999", 0, FIELD_COUNT_MAX, FIELD_REFUSED, 77},
        {"32767", 0, FIELD_PRICE_MAX, FIELD_STORED, 32767},
        {"32768", 0, FIELD_PRICE_MAX, FIELD_REFUSED, 77},          // a price beyond 16 bits
        {"65536", 0, FIELD_PRICE_MAX, FIELD_REFUSED, 77},          // would wrap to 0
        {"9", 0, 9, FIELD_STORED, 9},
        {"10", 0, 9, FIELD_REFUSED, 77},
        {"2", 0, 2, FIELD_STORED, 2},
        {"3", 0, 2, FIELD_REFUSED, 77},
        {"-1", 0, 2, FIELD_REFUSED, 77},
    };
    for (const auto &c : cases) {
        // No row stores 77, so finding it afterwards proves that the function left the value
        // alone.
        long value = 77;
        EXPECT_EQ(c.result, field_number(c.answer, c.low, c.high, &value)) << "'" << c.answer << "'";
        EXPECT_EQ(c.value, value) << "'" << c.answer << "'";
    }
}

TEST(FieldNumber, StoresIntoTheFieldsWidth) {
    // The same variable runs through the steps, so each refusal is checked against the value
    // stored just before it.
    int32_t count = 5;
    EXPECT_EQ(FIELD_STORED, field_number32("2147483647", 0, FIELD_COUNT_MAX, &count));
    EXPECT_EQ(INT32_MAX, count);
    EXPECT_EQ(FIELD_REFUSED, field_number32("-3", 0, FIELD_COUNT_MAX, &count));
    EXPECT_EQ(INT32_MAX, count);
    int16_t price = 5;
    EXPECT_EQ(FIELD_STORED, field_number16("32767", 0, FIELD_PRICE_MAX, &price));
    EXPECT_EQ(32767, price);
    // 40000 cut to 16 bits would read as -25536; the refusal has to come before the conversion.
    EXPECT_EQ(FIELD_REFUSED, field_number16("40000", 0, FIELD_PRICE_MAX, &price));
    EXPECT_EQ(32767, price);
    EXPECT_EQ(FIELD_EMPTY, field_number16("", 0, FIELD_PRICE_MAX, &price));
    EXPECT_EQ(32767, price);
}

TEST(FieldText, NamesSymbolsAndDates) {
    // The longest name that fits. Adding one more letter gives the 32 characters that must be
    // refused.
    const std::string n31(31, 'a');
    const struct {
        const char *what;
        // The four text functions share this signature, which lets one table drive them all.
        int (*store)(const char *, char *);
        std::string answer;
        int result;
        std::string stored;          // the field's bytes up to its terminator ("old" unchanged)
    } cases[] = {
        {"player name upper-cased and blank-filled", field_player_name, "jones", FIELD_STORED,
         "JONES" + std::string(26, ' ')},
        {"player name of 31", field_player_name, n31, FIELD_STORED, std::string(31, 'A')},
        {"player name of 32 refused", field_player_name, n31 + "b", FIELD_REFUSED, "old"},
        {"player name empty", field_player_name, "", FIELD_EMPTY, "old"},
        {"player name keeps its own blanks", field_player_name, "a b ", FIELD_STORED,
         "A B" + std::string(28, ' ')},
        {"company name keeps its case", field_company_name, "Acme Mining", FIELD_STORED,
         "Acme Mining" + std::string(20, ' ')},
        {"company name of 32 refused", field_company_name, n31 + "b", FIELD_REFUSED, "old"},
        {"symbol upper-cased", field_symbol, "abc", FIELD_STORED, "ABC"},
        {"symbol keeps a blank", field_symbol, "a c", FIELD_STORED, "A C"},
        {"symbol of 2 refused", field_symbol, "ab", FIELD_REFUSED, "old"},
        {"symbol of 4 refused", field_symbol, "abcd", FIELD_REFUSED, "old"},
        {"symbol empty", field_symbol, "", FIELD_EMPTY, "old"},
        {"date of 11", field_date, "Jan 01 2005", FIELD_STORED, "Jan 01 2005"},
        {"any 11 characters are a date", field_date, "xxxxxxxxxxx", FIELD_STORED, "xxxxxxxxxxx"},
        {"date of 10 refused", field_date, "Jan 1 2005", FIELD_REFUSED, "old"},
        {"date of 12 refused", field_date, "Jan 01 20055", FIELD_REFUSED, "old"},
        {"date empty", field_date, "", FIELD_EMPTY, "old"},
    };
    for (const auto &c : cases) {
        char field[40];
        // The filler must go in before "old". A name stored without its terminator would then run
        // on into '#' and fail the comparison.
        std::memset(field, '#', sizeof field);
        std::strcpy(field, "old");
        EXPECT_EQ(c.result, c.store(c.answer.c_str(), field)) << c.what;
        EXPECT_EQ(c.stored, std::string(field)) << c.what;
    }
}

// Each buffer is four bytes longer than its field and filled with '#', so the first byte after the
// field shows an overrun. ASSERT stops the test if nothing was stored, since the byte checks would
// then mean nothing.
TEST(FieldText, StoresStayInsideTheirFields) {
    char name[32 + 4];
    std::memset(name, '#', sizeof name);
    ASSERT_EQ(FIELD_STORED, field_player_name("x", name));
    // One typed letter still puts the terminator at byte 31, because the name is blank-filled.
    EXPECT_EQ('\0', name[31]);
    EXPECT_EQ('#', name[32]);
    char symbol[4 + 4];
    std::memset(symbol, '#', sizeof symbol);
    ASSERT_EQ(FIELD_STORED, field_symbol("xyz", symbol));
    // No earlier text has put a zero here, so this one must come from field_symbol.
    EXPECT_EQ('\0', symbol[3]);
    EXPECT_EQ('#', symbol[4]);
    char date[12 + 4];
    std::memset(date, '#', sizeof date);
    ASSERT_EQ(FIELD_STORED, field_date("Feb 29 2004", date));
    EXPECT_EQ('\0', date[11]);
    EXPECT_EQ('#', date[12]);
}

}  // namespace
