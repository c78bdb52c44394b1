// The time-controls compiler proper: defaults, keyword lines and the source loop.
#include "timectl/compile.h"

#include <cstdint>
#include <cstring>

#include "common/file_access.h"
#include "timectl/tokenize.h"

namespace {

// Values are kept as their low 16 bits; what the sysop writes is not range-checked.
int16_t compile_short(int32_t v) {
    return (int16_t)(uint16_t)(uint32_t)v;
}

// HHMM as seconds after midnight, with C's truncating division and remainder; computed wide
// and kept as its low 32 bits, so no value the sysop writes can overflow.
int32_t compile_time(int32_t v) {
    int64_t seconds = (int64_t)(v / 100) * 3600 + (int64_t)(v % 100) * 60;
    return (int32_t)(uint32_t)(uint64_t)seconds;
}

// Slot `first_absent` must be empty or a comment; slot `last` must be there.
int compile_count(const TokenLine *tokens, int last, int first_absent) {
    if (tokens->text[last][0] == '\0')
        return COMPILE_TOO_FEW;
    const char *after = tokens->text[first_absent];
    if (after[0] != '\0' && after[0] != ';')
        return COMPILE_TOO_MANY;
    return COMPILE_OK;
}

void compile_eight(const TokenLine *tokens, int first, int16_t *out) {
    for (int c = 0; c < CLASS_COUNT; c++)
        out[c] = compile_short(tokens->value[first + c]);
}

}   // namespace

void time_controls_defaults(TimeControls *controls) {
    memset(controls, 0, sizeof *controls);
    controls->sysop_start = 28800;
    controls->sysop_end = 72000;
    for (int c = 0; c < CLASS_COUNT; c++) {
        controls->level[c] = (int16_t)c;
        controls->day_time[c] = 60;
        controls->day_calls[c] = 0;
        controls->wait[c] = 30;
    }
    for (int p = 0; p < PERIOD_COUNT; p++) {
        controls->periods[p].start = 0;
        for (int c = 0; c < CLASS_COUNT; c++)
            controls->periods[p].limit[c] = 30;
    }
}

void compiler_begin(Compiler *compiler) {
    time_controls_defaults(&compiler->controls);
    compiler->periods_defined = 0;
    compiler->line = 0;
}

namespace {

int compile_tokens(Compiler *compiler, TokenLine *tokens) {
    TimeControls *tc = &compiler->controls;
    char *keyword = upper_case(tokens->text[0]);
    int rc;
    if (strcmp(keyword, ":SYSOP") == 0) {
        if ((rc = compile_count(tokens, 2, 3)) != COMPILE_OK)
            return rc;
        tc->sysop_start = compile_time(tokens->value[1]);
        tc->sysop_end = compile_time(tokens->value[2]);
        return COMPILE_OK;
    }
    int16_t *group = nullptr;
    if (strcmp(keyword, ":LEVEL") == 0)
        group = tc->level;
    else if (strcmp(keyword, ":DAYT") == 0)
        group = tc->day_time;
    else if (strcmp(keyword, ":DAYG") == 0)
        group = tc->day_calls;
    else if (strcmp(keyword, ":WAIT") == 0)
        group = tc->wait;
    if (group) {
        if ((rc = compile_count(tokens, 8, 9)) != COMPILE_OK)
            return rc;
        compile_eight(tokens, 1, group);
        return COMPILE_OK;
    }
    if (strcmp(keyword, ":TIME") == 0) {
        if ((rc = compile_count(tokens, 9, 10)) != COMPILE_OK)
            return rc;
        if (compiler->periods_defined >= PERIOD_COUNT)
            return COMPILE_TOO_MANY_TIMES;
        TimePeriod *period = &tc->periods[compiler->periods_defined++];
        period->start = compile_time(tokens->value[1]);
        compile_eight(tokens, 2, period->limit);
        return COMPILE_OK;
    }
    return keyword[0] == '\0' ? COMPILE_OK : COMPILE_UNDEFINED;
}

}   // namespace

int compile_line(Compiler *compiler, const char *line) {
    TokenLine tokens;
    tok_split(line, &tokens);
    int rc = compile_tokens(compiler, &tokens);
    if (rc == COMPILE_OK)
        compiler->line++;
    return rc;
}

// Reads the source in pieces of at most SOURCE_LINE_LIMIT characters. A longer line is read as
// further pieces; the line end of a line of exactly the limit still belongs to it, so that
// line counts as one. Characters read ahead and not yet used wait in `held`.
struct SourceReader {
    FILE *source;
    char  held[2];
    int   held_count;
};

namespace {

int reader_next(SourceReader *reader) {
    if (reader->held_count > 0) {
        int c = (unsigned char)reader->held[0];
        reader->held[0] = reader->held[1];
        reader->held_count--;
        return c;
    }
    return getc(reader->source);
}

// Fills buf (SOURCE_LINE_LIMIT + 3 bytes) with the next piece and its line end, if any.
// Returns 0 at the end of the source.
int reader_piece(SourceReader *reader, char *buf) {
    int n = 0;
    int c = 0;
    while (n < SOURCE_LINE_LIMIT && (c = reader_next(reader)) != EOF) {
        buf[n++] = (char)c;
        if (c == '\n')
            break;
    }
    if (n == 0)
        return 0;
    if (n == SOURCE_LINE_LIMIT && buf[n - 1] != '\n') {
        c = reader_next(reader);
        if (c == '\n') {
            buf[n++] = '\n';
        } else if (c == '\r') {
            int d = reader_next(reader);
            if (d == '\n') {
                buf[n++] = '\r';
                buf[n++] = '\n';
            } else {
                reader->held[reader->held_count++] = '\r';
                if (d != EOF)
                    reader->held[reader->held_count++] = (char)d;
            }
        } else if (c != EOF) {
            reader->held[reader->held_count++] = (char)c;
        }
    }
    buf[n] = '\0';
    return 1;
}

}   // namespace

int compile_source(FILE *source, Compiler *compiler) {
    SourceReader reader = {source, {0, 0}, 0};
    char buf[SOURCE_LINE_LIMIT + 3];
    while (reader_piece(&reader, buf)) {
        int rc = compile_line(compiler, buf);
        if (rc != COMPILE_OK)
            return rc;
    }
    return ferror(source) ? COMPILE_READ_ERROR : COMPILE_OK;
}
