/*
 * Checks how a fixed-width name is cut out of its field and how it looks in each output format.
 * One table gives the same input with its expected UTF-8, ANSI, JSON and HTML forms, so a change
 * to the shared conversion shows in all of them at once. The width test then feeds converted text
 * into the character count.
 */
#include "marketctl/text_escape.h"

#include <gtest/gtest.h>

#include "common/records.h"

namespace {

TEST(FieldText, StopsAtTheNulOrTheWidthAndDropsTrailingBlanks) {
    // Leading blanks must survive while trailing ones go. The last row has 31 characters, which
    // with the NUL fill the field exactly.
    const struct { const char field[NAME_SIZE]; const char *text; } cases[] = {
        {"ANNE ARBOR", "ANNE ARBOR"},
        {"ANNE ARBOR   \t ", "ANNE ARBOR"},
        {"  LEADING", "  LEADING"},
        {"", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, field_text(c.field, NAME_SIZE)) << c.text;
    char full[NAME_SIZE];
    // Filled to its last byte, the field still yields 31 characters, because the last place is
    // kept for the NUL.
    memset(full, 'X', sizeof full);   // no NUL at all: 31 characters
    EXPECT_EQ(std::string(31, 'X'), field_text(full, NAME_SIZE));
}

// Every output gets the name in its own form: the board's CP437 bytes in ANSI, Unicode in
// JSON and HTML, and no control byte anywhere that could act on a screen or end a string.
TEST(TextEscape, EachFormatEscapesWhatWouldBreakIt) {
    // The literal "B\x07" "C" is written in two parts because C is a hexadecimal digit and would
    // otherwise become part of the escape. Escape and BEL show the control rule of each format,
    // while 0x04 and 0x7f show bytes that have a glyph and must not be replaced.
    const struct { std::string cp437, utf8, ansi, json, html; } cases[] = {
        {"PLAIN NAME", "PLAIN NAME", "PLAIN NAME", "\"PLAIN NAME\"", "PLAIN NAME"},
        {"J\x81RGEN", "J\xC3\xBCRGEN", "J\x81RGEN", "\"J\xC3\xBCRGEN\"", "J\xC3\xBCRGEN"},
        {"\xC4\xCD", "\xE2\x94\x80\xE2\x95\x90", "\xC4\xCD", "\"\xE2\x94\x80\xE2\x95\x90\"",
         "\xE2\x94\x80\xE2\x95\x90"},
        {"A&B <C> \"D\" 'E'", "A&B <C> \"D\" 'E'", "A&B <C> \"D\" 'E'",
         "\"A&B <C> \\\"D\\\" 'E'\"", "A&amp;B &lt;C&gt; &quot;D&quot; &#39;E&#39;"},
        {"BACK\\SLASH", "BACK\\SLASH", "BACK\\SLASH", "\"BACK\\\\SLASH\"", "BACK\\SLASH"},
        {"X\x1b[2JY", "X?[2JY", "X?[2JY", "\"X\\u001b[2JY\"", "X&#xFFFD;[2JY"},
        {"B\x07" "C\r\n", "B?C??", "B?C??", "\"B\\u0007C\\u000d\\u000a\"",
         "B&#xFFFD;C&#xFFFD;&#xFFFD;"},
        {"\x04\x7f", "\xE2\x99\xA6\xE2\x8C\x82", "\x04\x7f", "\"\xE2\x99\xA6\xE2\x8C\x82\"",
         "\xE2\x99\xA6\xE2\x8C\x82"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf8, text_utf8(c.cp437));
        EXPECT_EQ(c.ansi, text_ansi(c.cp437));
        EXPECT_EQ(c.json, text_json(c.cp437));
        EXPECT_EQ(c.html, text_html(c.cp437));
    }
}

TEST(TextEscape, WidthCountsCharactersNotBytes) {
    // Seven bytes of UTF-8 but six characters; the next line has two characters of three bytes
    // each.
    EXPECT_EQ(6, utf8_width(text_utf8("J\x81RGEN")));
    EXPECT_EQ(2, utf8_width(text_utf8("\xC4\xCD")));
}

}  // namespace
