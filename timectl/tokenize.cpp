// Tokenizer of the time-controls compiler.
#include "timectl/tokenize.h"

#include <cstdlib>
#include <cstring>

namespace {

// Cuts one source line into bounded text slots and then reads each filled slot as a decimal
// number, so a caller gets a token in both forms. The two character tests decide where a token
// stops.
int tok_is_blank(char c) {
    return c == ' ' || c == '\t';
}

int tok_is_end(char c) {
    return c == '\0' || c == '\r' || c == '\n';
}

}   // namespace

int32_t tok_number(const char *text) {
    long v = strtol(text, nullptr, 10);
    return (int32_t)(uint32_t)(unsigned long)v;
}

int tok_split(const char *line, TokenLine *tokens) {
    memset(tokens, 0, sizeof *tokens);
    if (line[0] == '\0' || line[0] == '\r')
        return 0;
    int count = 0;
    const char *p = line;
    for (;;) {
        while (tok_is_blank(*p))
            p++;
        // Characters past the slot's 79 and tokens past the sixteenth are read and dropped.
        char *out = count < TOKEN_SLOTS ? tokens->text[count] : nullptr;
        int kept = 0;
        while (!tok_is_blank(*p) && !tok_is_end(*p)) {
            if (out && kept < TOKEN_SIZE - 1)
                out[kept++] = (*p == '_') ? ' ' : *p;
            p++;
        }
        // Counted even when nothing was copied: "5 \n" gives 2, the second token empty, as the
        // blank is skipped before the end is seen.
        if (out)
            count++;
        if (tok_is_end(*p))
            break;
    }
    for (int i = 0; i < count; i++)
        tokens->value[i] = tok_number(tokens->text[i]);
    return count;
}
