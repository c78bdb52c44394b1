// Compiling the sysop's time-controls source into market.tim.
//
// The compiler starts from built-in defaults; every source line either is blank (nothing but
// blanks and tabs) or replaces one group of values. Keywords, matched without case, must be
// the whole first token; values are decimal integers; "_" in a token reads as a blank.
//
//   :SYSOP start end          sysop_start, sysop_end (times HHMM)
//   :LEVEL  v0 .. v7          level[0..7]
//   :DAYT   v0 .. v7          day_time[0..7]   (minutes per day)
//   :DAYG   v0 .. v7          day_calls[0..7]  (sessions per day)
//   :WAIT   v0 .. v7          wait[0..7]       (minutes between sessions)
//   :TIME   start v0 .. v7    the next of the eight periods: start, limit[0..7]
//
// After the last value a line may carry a comment: a token beginning with ";" and anything
// after it. A line that begins with ";" is not a comment. Times are HHMM read as one number
// v and stored as (v / 100) * 3600 + (v % 100) * 60 seconds, whatever v is; values are not
// range-checked and are stored modulo 2^16 (times modulo 2^32).
#pragma once

#include <cstdio>

#include "common/records.h"

// Characters of a source line taken at a time; the rest of a longer line is read as further
// lines, each counted. The line end of a line of exactly this length still belongs to it.
constexpr int SOURCE_LINE_LIMIT = 254;

enum CompileResult {
    COMPILE_OK             =  0,
    COMPILE_TOO_FEW        = -1,   // a keyword line lacks values
    COMPILE_TOO_MANY       = -2,   // a further token after the values is not a comment
    COMPILE_TOO_MANY_TIMES = -3,   // a ninth :TIME line
    COMPILE_UNDEFINED      = -4,   // the first token is not a keyword
    COMPILE_READ_ERROR     = -5,   // the source could not be read to its end
};

struct Compiler {
    TimeControls controls;         // the record being built
    int          periods_defined;  // :TIME lines taken so far, 0 to 8
    int          line;             // number of the line being read; the first line is 0
};

// Fills the record with the compiled-in defaults: sysop hours 08:00 to 20:00, level[c] = c,
// day_time 60, day_calls 0, wait 30, every period starting at 0 with every limit 30.
void time_controls_defaults(TimeControls *controls);

// The defaults, no periods taken, line 0.
void compiler_begin(Compiler *compiler);

// Compiles one line (without or with its CR / LF). On COMPILE_OK the line counter rises by
// one; on an error the record and the counter are left as they were, so compiler->line names
// the offending line.
int compile_line(Compiler *compiler, const char *line);

// Reads the source to its end, line by line, stopping at the first error; returns a
// CompileResult. The stream is left open.
int compile_source(FILE *source, Compiler *compiler);

// The whole program: banner, arguments, compile, write. Returns the exit status (0 or 1).
// Only "timectl --help" and "timectl --version" print usage or version (no banner) and
// return 0.
int timectl_main(int argc, char **argv);
