// Lines of the sysop's text files (market.cfg, the display files), read with a length limit.
#pragma once

#include <cstdio>

// Reads the next line of the stream into buffer, which holds at least limit + 3 bytes: at
// most `limit` characters up to and including the LF that ends the line. A longer line is
// split: its first `limit` characters are this line and the rest comes as the next one. A
// line of exactly `limit` characters keeps its line end ("\n" or "\r\n") rather than leaving
// it behind as an empty line of its own. Returns the number of bytes stored (terminated), or
// -1 at the end of the file with nothing read.
int read_text_line(FILE *stream, char *buffer, int limit);
