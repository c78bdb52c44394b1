// The first step of every byte a caller sends: telnet commands stripped (on a socket), Enter
// folded to one CR, and the bytes that the session events use kept out of the key stream.
//
// A telnet client in its default mode sends Enter as CR LF or CR NUL and may send commands
// at any time (option negotiation, subnegotiations, NOP keepalives). Behind a board that has
// already decoded telnet none of that arrives and the filter changes nothing but the Enter
// folding. No reply is ever sent to a negotiation: the board did the negotiation when the
// caller connected, and refusing an option it had agreed (DO ECHO, say) would undo it.
//
// One subnegotiation is read rather than dropped: the window size (NAWS, option 31),
// IAC SB 31 w1 w0 h1 h0 IAC SE, with a data byte 255 in the numbers sent as IAC IAC. One
// that holds other than four bytes, or a zero, tells no size. A subnegotiation that an IAC
// and a command end before its IAC SE is given up, and the command counts.
#pragma once

#include <cstddef>

struct KeyFilter {
    int telnet;      // 1: the bytes come from a telnet socket
    int state;       // telnet parser state (KeyFilterState in key_filter.cpp)
    int after_cr;    // 1: the last key passed on was CR, so an LF or NUL now is its tail
    int sub_option;              // the subnegotiation's option byte; -1 before it came
    unsigned char sub_data[4];   // its first bytes (a window size needs four)
    size_t sub_length;           // bytes it held so far, also those beyond sub_data
    int window_columns;          // the last window size the caller sent; 0 none
    int window_rows;
    unsigned window_reports;   // window sizes received: a new one changes this
};

constexpr int TELNET_OPTION_NAWS = 31;

// Starts a filter; telnet non-zero for a socket connection.
void key_filter_init(KeyFilter *filter, int telnet);

// Runs length bytes through the filter and writes the keys that remain to out (room for
// length bytes is always enough). Returns the number of keys written. Never writes NUL
// or a byte 252-255: data byte 255 (sent as IAC IAC) and the others are dropped.
size_t key_filter_feed(KeyFilter *filter, const unsigned char *in, size_t length,
                       unsigned char *out);
