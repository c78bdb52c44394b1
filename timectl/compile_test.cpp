// Source texts against the record or the failure they compile to.
#include "timectl/compile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "timectl/tokenize.h"

namespace {

// What one source leaves behind. After success `line` is the number of lines taken; after a
// failure it is the zero-based number of the line that failed. `controls` is filled in both cases,
// so a test can also check what the lines before an error stored.
struct Outcome {
    int          rc;
    int          line;
    TimeControls controls;
};

// Compiles the text through a real stream, so the splitting of long lines is tested along with the
// keywords. Each call begins a new Compiler, so no row of a table can influence the next.
Outcome compile_text(const std::string &text) {
    Compiler compiler;
    compiler_begin(&compiler);
    // fmemopen refuses a zero-length buffer on some libcs; one spare byte is never read.
    std::string buffer = text + '\0';
    // The size leaves out the appended NUL unless the text is empty; counted in, it would be read
    // as source after the last line. `buffer` has to outlive the stream, which reads straight from
    // its storage.
    FILE *f = fmemopen(&buffer[0], text.size() ? text.size() : 1, "r");
    EXPECT_NE(nullptr, f);
    // Stays an error if the stream cannot be opened, so a failed setup is not taken for a
    // successful compile.
    int rc = COMPILE_READ_ERROR;
    if (f) {
        // Unread, the NUL would come out as one blank line and the counter would end at 1 instead
        // of 0.
        if (text.empty())
            fgetc(f);   // the one spare byte: the stream is now at its end
        rc = compile_source(f, &compiler);
        fclose(f);
    }
    return {rc, compiler.line, compiler.controls};
}

// The starting point for the expected records. It comes from the code under test, so it is only as
// good as TimeControlsDefaults, which checks the same function against literal numbers.
TimeControls defaults() {
    TimeControls tc;
    time_controls_defaults(&tc);
    return tc;
}

// Compares value by value rather than as raw memory, so a failure names the row, the group and the
// index. `row` is the label of the case being checked.
void expect_same(const TimeControls &want, const TimeControls &got, const std::string &row) {
    EXPECT_EQ(want.sysop_start, got.sysop_start) << row;
    EXPECT_EQ(want.sysop_end, got.sysop_end) << row;
    for (int c = 0; c < CLASS_COUNT; c++) {
        EXPECT_EQ(want.level[c], got.level[c]) << row << " level " << c;
        EXPECT_EQ(want.day_time[c], got.day_time[c]) << row << " day_time " << c;
        EXPECT_EQ(want.day_calls[c], got.day_calls[c]) << row << " day_calls " << c;
        EXPECT_EQ(want.wait[c], got.wait[c]) << row << " wait " << c;
    }
    for (int p = 0; p < PERIOD_COUNT; p++) {
        EXPECT_EQ(want.periods[p].start, got.periods[p].start) << row << " period " << p;
        for (int c = 0; c < CLASS_COUNT; c++)
            EXPECT_EQ(want.periods[p].limit[c], got.periods[p].limit[c])
                << row << " period " << p << " limit " << c;
    }
}

// Writes the eight values of one keyword line; `a` must have room for all eight. The values are
// given as they should be stored, already reduced to 16 bits: 40000 in a source is expected here
// as 40000 - 65536 = -25536.
void set8(int16_t *a, int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7) {
    const int v[8] = {v0, v1, v2, v3, v4, v5, v6, v7};
    for (int c = 0; c < 8; c++)
        a[c] = (int16_t)v[c];
}

}  // namespace

TEST(TimeControlsDefaults, AreTheCompiledInValues) {
    TimeControls tc;
    // Fills the record with a nonzero pattern first, so a field the function forgets shows up even
    // where its default is 0, as with day_calls and the period starts.
    memset(&tc, 0x5a, sizeof tc);
    time_controls_defaults(&tc);
    EXPECT_EQ(28800, tc.sysop_start);
    EXPECT_EQ(72000, tc.sysop_end);
    for (int c = 0; c < CLASS_COUNT; c++) {
        EXPECT_EQ(c, tc.level[c]);
        EXPECT_EQ(60, tc.day_time[c]);
        EXPECT_EQ(0, tc.day_calls[c]);
        EXPECT_EQ(30, tc.wait[c]);
    }
    for (int p = 0; p < PERIOD_COUNT; p++) {
        EXPECT_EQ(0, tc.periods[p].start);
        for (int c = 0; c < CLASS_COUNT; c++)
            EXPECT_EQ(30, tc.periods[p].limit[c]);
    }
}

// Each row states only what its source changes from the defaults. Since the whole expected record
// is then compared, a keyword that also disturbs another group fails too.
TEST(CompileSource, AcceptedSourcesGiveTheirRecords) {
    const struct {
        const char *name;
        std::string text;
        int lines;                                   // line counter after the source
        std::function<void(TimeControls *)> change;  // from the defaults
    } rows[] = {
        {"empty source", "", 0, [](TimeControls *) {}},
        {"blank lines, blanks and tabs", "\n   \n\t \t\r\n\n", 4, [](TimeControls *) {}},
        {"sysop hours", ":SYSOP 0730 2215\n", 1,
         [](TimeControls *t) { t->sysop_start = 27000; t->sysop_end = 80100; }},
        {"three-digit time", ":SYSOP 800 930\n", 1,
         [](TimeControls *t) { t->sysop_start = 28800; t->sysop_end = 34200; }},
        {"minutes over 59 are not checked", ":SYSOP 0199 -130\n", 1,
         [](TimeControls *t) { t->sysop_start = 3600 + 99 * 60; t->sysop_end = -3600 - 30 * 60; }},
        {"lower-case keyword", ":level 10 20 30 40 50 60 70 80\n", 1,
         [](TimeControls *t) { set8(t->level, 10, 20, 30, 40, 50, 60, 70, 80); }},
        {"mixed case, tabs, leading blanks", "  \t:DaYt\t5 6\t7 8 9 10 11 12\n", 1,
         [](TimeControls *t) { set8(t->day_time, 5, 6, 7, 8, 9, 10, 11, 12); }},
        {"day calls", ":DAYG 1 2 3 4 5 6 7 8\n", 1,
         [](TimeControls *t) { set8(t->day_calls, 1, 2, 3, 4, 5, 6, 7, 8); }},
        {"wait, no trailing line end", ":WAIT 0 0 0 0 10 10 10 10", 1,
         [](TimeControls *t) { set8(t->wait, 0, 0, 0, 0, 10, 10, 10, 10); }},
        {"comment after values", ":LEVEL 1 2 3 4 5 6 7 8 ;the rest 99 is not read\n", 1,
         [](TimeControls *t) { set8(t->level, 1, 2, 3, 4, 5, 6, 7, 8); }},
        {"comment glued to its semicolon", ":SYSOP 0900 1700 ;x\n:DAYG 1 1 1 1 1 1 1 1 ;\n", 2,
         [](TimeControls *t) {
             // A leading zero does not make a number octal: 0900 reads as 900, so 9 * 3600 =
             // 32400, and 1700 gives 17 * 3600 = 61200.
             t->sysop_start = 32400; t->sysop_end = 61200; set8(t->day_calls, 1, 1, 1, 1, 1, 1, 1, 1);
         }},
        {"trailing blanks after values", ":DAYT 1 2 3 4 5 6 7 8   \t \n", 1,
         [](TimeControls *t) { set8(t->day_time, 1, 2, 3, 4, 5, 6, 7, 8); }},
        {"a repeated keyword replaces", ":DAYT 1 1 1 1 1 1 1 1\n:DAYT 2 2 2 2 2 2 2 2\n", 2,
         [](TimeControls *t) { set8(t->day_time, 2, 2, 2, 2, 2, 2, 2, 2); }},
        {"time period at 0800", ":TIME 0800 0 10 20 30 40 50 60 70\n", 1,
         [](TimeControls *t) {
             // The first number after :TIME is the start and the limits begin with the second, so
             // the 0 here is limit[0] and not a time.
             t->periods[0].start = 28800; set8(t->periods[0].limit, 0, 10, 20, 30, 40, 50, 60, 70);
         }},
        {"periods fill in source order, unsorted", ":TIME 1800 1 1 1 1 1 1 1 1\n:TIME 0 2 2 2 2 2 2 2 2\n", 2,
         [](TimeControls *t) {
             // 1800 gives 18 * 3600 = 64800 and stays in period 0 although the next line starts
             // earlier.
             t->periods[0].start = 64800; set8(t->periods[0].limit, 1, 1, 1, 1, 1, 1, 1, 1);
             // The second line's start of 0 equals the default, so only its limits differ.
             set8(t->periods[1].limit, 2, 2, 2, 2, 2, 2, 2, 2);
         }},
        {"values kept modulo 2^16", ":LEVEL 65536 65537 40000 -1 -32769 32767 99999 70000\n", 1,
         [](TimeControls *t) { set8(t->level, 0, 1, -25536, -1, 32767, 32767, -31073, 4464); }},
        {"numbers as atoi reads them", ":WAIT +5 -0 12abc abc 0x10 007 - 3\n", 1,
         [](TimeControls *t) { set8(t->wait, 5, 0, 12, 0, 0, 7, 0, 3); }},
        {"underscore reads as a blank", ":DAYG _4 1_2 3 4 5 6 7 8\n", 1,
         [](TimeControls *t) { set8(t->day_calls, 4, 1, 3, 4, 5, 6, 7, 8); }},
        {"a comment in the last value's place reads as 0", ":SYSOP 0800 ;x\n", 1,
         [](TimeControls *t) { t->sysop_end = 0; }},
        {"huge time wraps instead of overflowing", ":SYSOP 2147483647 -2147483648\n", 1,
         [](TimeControls *t) {
             // 2147483647 splits into 21474836 hours and 47 minutes, or 77309412420 seconds.
             // Taking off 18 * 2^32 leaves 1092.
             t->sysop_start = (int32_t)(uint32_t)(uint64_t)(21474836LL * 3600 + 47 * 60);
             // Division truncates toward zero, so the remainder is -48 and not 52. The sum of
             // -77309412480 seconds wraps to -1152.
             t->sysop_end = (int32_t)(uint32_t)(uint64_t)(-21474836LL * 3600 - 48 * 60);
         }},
    };
    for (const auto &row : rows) {
        TimeControls want = defaults();
        row.change(&want);
        Outcome got = compile_text(row.text);
        EXPECT_EQ(COMPILE_OK, got.rc) << row.name;
        // Blank lines count as well: the source of four blank lines must end at 4 with the record
        // untouched.
        EXPECT_EQ(row.lines, got.line) << row.name;
        expect_same(want, got.controls, row.name);
    }
}

TEST(CompileSource, FailuresNameTheFirstOffendingLine) {
    const struct {
        const char *name;
        std::string text;
        int rc;
        int line;
    } rows[] = {
        {"first line is line 0", ":BOGUS 1\n", COMPILE_UNDEFINED, 0},
        {"a line starting with ; is no comment", "\n;comment\n", COMPILE_UNDEFINED, 1},
        {"underscored keyword", ":LE_VEL 1 2 3 4 5 6 7 8\n", COMPILE_UNDEFINED, 0},
        {"keyword must be the whole token", ":LEVELS 1 2 3 4 5 6 7 8\n", COMPILE_UNDEFINED, 0},
        {"blank lines are counted", "\n\n\r\n   \nxyz\n", COMPILE_UNDEFINED, 4},
        {"level with three values", ":LEVEL 1 2 3\n", COMPILE_TOO_FEW, 0},
        {"keyword alone", ":DAYT\n", COMPILE_TOO_FEW, 0},
        {"sysop with one time", ":SYSOP 0800\n", COMPILE_TOO_FEW, 0},
        {"a comment does not fill a missing value", ":LEVEL 1 2 3 ;x\n", COMPILE_TOO_FEW, 0},
        {"time with seven limits", ":TIME 0800 1 2 3 4 5 6 7\n", COMPILE_TOO_FEW, 0},
        {"level with a ninth number", ":LEVEL 1 2 3 4 5 6 7 8 9\n", COMPILE_TOO_MANY, 0},
        {"sysop with a third time", ":SYSOP 0800 2000 2100\n", COMPILE_TOO_MANY, 0},
        {"time with nine limits", ":TIME 0 1 2 3 4 5 6 7 8 9\n", COMPILE_TOO_MANY, 0},
        {"comment must follow the last value", ":WAIT 1 2 3 4 5 6 7 8 x ;ok\n", COMPILE_TOO_MANY, 0},
        {"error after good lines", ":SYSOP 0800 2000\n:WAIT 1 2\n", COMPILE_TOO_FEW, 1},
        {"first error only", ":WAIT 1\n:BOGUS\n", COMPILE_TOO_FEW, 0},
    };
    for (const auto &row : rows) {
        Outcome got = compile_text(row.text);
        EXPECT_EQ(row.rc, got.rc) << row.name;
        EXPECT_EQ(row.line, got.line) << row.name;
    }
}

TEST(CompileSource, NinthTimeLineIsRefusedOnItsOwnLine) {
    std::string text = "\n";   // line 0 blank
    for (int p = 0; p < 8; p++)
        text += ":TIME " + std::to_string(100 * p) + " 1 2 3 4 5 6 7 8\n";
    Outcome eight = compile_text(text);
    // The checks below add a ninth line to this text, so they mean something only if the first
    // eight are accepted.
    ASSERT_EQ(COMPILE_OK, eight.rc);
    EXPECT_EQ(7 * 3600, eight.controls.periods[7].start);

    // Count checks come first: a malformed ninth line is reported as such.
    EXPECT_EQ(COMPILE_TOO_FEW, compile_text(text + ":TIME 0900 1\n").rc);
    EXPECT_EQ(COMPILE_TOO_MANY, compile_text(text + ":TIME 0900 1 2 3 4 5 6 7 8 9\n").rc);

    Outcome nine = compile_text(text + "\n:TIME 0900 1 2 3 4 5 6 7 8\n");
    EXPECT_EQ(COMPILE_TOO_MANY_TIMES, nine.rc);
    EXPECT_EQ(10, nine.line);
}

TEST(CompileSource, CrLfAndLfGiveTheSameRecord) {
    // The second :LEVEL line has shorter values than the first in the same places, so stale
    // characters of an earlier line would show.
    const std::string lines[] = {
        ":SYSOP 0800 2000 ;office",
        "",
        ":LEVEL 10000 20000 30000 1 2 3 4 5",
        ":LEVEL 1 2 3 4 5 6 7 8",
        ":TIME 0 30 30 30 30 30 30 30 30",
        ":TIME 1830 5 10 15 20 25 30 35 40 ; evening",
        "   ",
    };
    std::string lf, crlf;
    for (const auto &l : lines) {
        lf += l + "\n";
        crlf += l + "\r\n";
    }
    Outcome a = compile_text(lf);
    Outcome b = compile_text(crlf);
    ASSERT_EQ(COMPILE_OK, a.rc);
    ASSERT_EQ(COMPILE_OK, b.rc);
    EXPECT_EQ(a.line, b.line);
    expect_same(a.controls, b.controls, "CR LF against LF");
    // Two equal records could still be wrong in the same way, so two values are checked outright.
    // The first :LEVEL line puts 3 in this slot and the second must replace it with 6.
    EXPECT_EQ(6, a.controls.level[5]);
    // 1830 is 18 * 3600 + 30 * 60 = 66600.
    EXPECT_EQ(66600, a.controls.periods[1].start);
}

TEST(CompileSource, LongLinesAreReadInPiecesOfTheLimit) {
    // A line of exactly the limit is one line, whatever its line end.
    std::string exact = ":DAYG 1 2 3 4 5 6 7 8 ;";
    // The padding extends a comment, so the line reaches the limit without changing the values it
    // compiles to.
    exact += std::string(SOURCE_LINE_LIMIT - exact.size(), 'c');
    ASSERT_EQ((size_t)SOURCE_LINE_LIMIT, exact.size());
    for (const char *end : {"\n", "\r\n"}) {
        Outcome got = compile_text(exact + end + "xyz\n");
        EXPECT_EQ(COMPILE_UNDEFINED, got.rc) << "line end " << strlen(end);
        EXPECT_EQ(1, got.line) << "line end " << strlen(end);
        EXPECT_EQ(8, got.controls.day_calls[7]);
    }
    // One character more and the rest is a line of its own.
    Outcome longer = compile_text(exact + "x\n");
    EXPECT_EQ(COMPILE_UNDEFINED, longer.rc);
    EXPECT_EQ(1, longer.line);
    // Blanks past the limit make a blank further line, counted.
    Outcome blanks = compile_text(exact + "   \n" + "q\n");
    EXPECT_EQ(COMPILE_UNDEFINED, blanks.rc);
    EXPECT_EQ(2, blanks.line);
}

TEST(TokSplit, SplitsAndBoundsTokens) {
    TokenLine t;
    // A CR ends the line wherever it stands, so the keyword after it is not seen.
    EXPECT_EQ(0, tok_split("\r:LEVEL 1\n", &t));
    EXPECT_STREQ("", t.text[0]);
    EXPECT_EQ(3, tok_split("  a_b\t-12x  c\rignored", &t));
    EXPECT_STREQ("a b", t.text[0]);
    EXPECT_EQ(-12, t.value[1]);
    EXPECT_STREQ("c", t.text[2]);
    // The slot after the last token must be empty, because compile_count looks there to decide
    // whether a line has too many values.
    EXPECT_STREQ("", t.text[3]);

    // A token of 100 characters keeps 79 and leaves the next slot alone.
    std::string longline = std::string(100, '7') + " 5\n";
    // The 21 characters over the bound are dropped. They do not become a token of their own, which
    // would shift every later value by one slot.
    EXPECT_EQ(2, tok_split(longline.c_str(), &t));
    EXPECT_EQ(std::string(79, '7'), t.text[0]);
    EXPECT_STREQ("5", t.text[1]);

    // Only sixteen tokens are kept; slots are cleared on every line.
    std::string many;
    for (int i = 0; i < 20; i++)
        many += std::to_string(i) + " ";
    // Tokens 16 to 19 are neither stored nor counted.
    EXPECT_EQ(TOKEN_SLOTS, tok_split(many.c_str(), &t));
    EXPECT_EQ(15, t.value[15]);
    // Reuses the same TokenLine on purpose: slot 15 still holds 15 from the line before. Were it
    // not cleared, a short line could pass the count check with values of an earlier one.
    EXPECT_EQ(1, tok_split("9", &t));
    EXPECT_STREQ("", t.text[1]);
    EXPECT_EQ(0, t.value[15]);
}

TEST(TokNumber, ReadsLikeAtoi) {
    // Numbers too large for 32 bits keep their low 32 bits, so 2147483648 turns into -2147483648.
    // Text that does not start with a number gives 0 and no error.
    const struct { const char *text; int32_t value; } rows[] = {
        {"", 0}, {"42", 42}, {"-42", -42}, {"+7", 7}, {" 3", 3}, {"12ab", 12}, {"x1", 0},
        {"2147483647", 2147483647}, {"2147483648", (int32_t)0x80000000u},
        {"99999999999999999999", -1},   // saturates to LONG_MAX, low 32 bits all ones
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.value, tok_number(r.text)) << '"' << r.text << '"';
}
