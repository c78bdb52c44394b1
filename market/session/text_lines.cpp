// Bounded line reading for the sysop's text files.
#include "market/session/text_lines.h"

int read_text_line(FILE *stream, char *buffer, int limit) {
    int n = 0;
    int c = EOF;
    while (n < limit) {
        c = getc(stream);
        if (c == EOF)
            break;
        buffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    if (n == 0 && c == EOF) {
        buffer[0] = '\0';
        return -1;
    }
    if (n == limit && c != '\n') {
        // The limit is reached: a line end right here still belongs to this line. After a
        // CR already stored as the last character only its LF can follow.
        int next = getc(stream);
        if (next == '\n') {
            buffer[n++] = '\n';
        } else if (next == '\r' && c != '\r') {
            // a CR not followed by LF stays with this line too: only one byte of push-back
            // is promised, and a CR alone ends no line
            buffer[n++] = '\r';
            int after = getc(stream);
            if (after == '\n')
                buffer[n++] = '\n';
            else if (after != EOF)
                ungetc(after, stream);
        } else if (next != EOF) {
            ungetc(next, stream);
        }
    }
    buffer[n] = '\0';
    return n;
}
