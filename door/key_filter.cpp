#include "door/key_filter.h"

#include <cstdint>

enum KeyFilterState {
    FILTER_DATA,      // ordinary bytes
    FILTER_IAC,       // after IAC
    FILTER_OPTION,    // after IAC WILL/WONT/DO/DONT: the option byte follows
    FILTER_SUB,       // inside IAC SB ... IAC SE
    FILTER_SUB_IAC,   // IAC inside a subnegotiation
};

enum TelnetByte {
    TELNET_SE   = 240,
    TELNET_SB   = 250,
    TELNET_WILL = 251,
    TELNET_DONT = 254,
    TELNET_IAC  = 255,
};

void key_filter_init(KeyFilter *filter, int telnet) {
    filter->telnet = telnet ? 1 : 0;
    filter->state = FILTER_DATA;
    filter->after_cr = 0;
    filter->sub_option = -1;
    filter->sub_length = 0;
    filter->window_columns = 0;
    filter->window_rows = 0;
    filter->window_reports = 0;
}

namespace {

// A data byte: fold CR LF and CR NUL, drop NUL and the event bytes. Returns 1 when c is kept.
int filter_data(KeyFilter *filter, unsigned char c) {
    if (filter->after_cr) {
        filter->after_cr = 0;
        if (c == '\n' || c == 0)
            return 0;
    }
    if (c == '\r')
        filter->after_cr = 1;
    if (c == 0 || c >= 252)
        return 0;
    return 1;
}

void sub_begin(KeyFilter *filter) {
    filter->state = FILTER_SUB;
    filter->sub_option = -1;
    filter->sub_length = 0;
}

// One data byte of the subnegotiation: the option first, then its bytes (only the first
// four are kept; the count goes on, so a longer one is known as such).
void sub_byte(KeyFilter *filter, unsigned char c) {
    if (filter->sub_option < 0) {
        filter->sub_option = c;
        return;
    }
    if (filter->sub_length < sizeof filter->sub_data)
        filter->sub_data[filter->sub_length] = c;
    if (filter->sub_length < SIZE_MAX)
        filter->sub_length++;
}

// IAC SE: a window size of four bytes, neither of its numbers zero, is taken.
void sub_end(KeyFilter *filter) {
    filter->state = FILTER_DATA;
    if (filter->sub_option != TELNET_OPTION_NAWS || filter->sub_length != 4)
        return;
    int columns = filter->sub_data[0] << 8 | filter->sub_data[1];
    int rows = filter->sub_data[2] << 8 | filter->sub_data[3];
    if (columns == 0 || rows == 0)
        return;
    filter->window_columns = columns;
    filter->window_rows = rows;
    filter->window_reports++;
}

// The byte after IAC, outside a subnegotiation.
void after_iac(KeyFilter *filter, unsigned char c) {
    if (c == TELNET_IAC) {
        filter->state = FILTER_DATA;   // data byte 255: never a key
        filter_data(filter, c);
    } else if (c >= TELNET_WILL && c <= TELNET_DONT) {
        filter->state = FILTER_OPTION;
    } else if (c == TELNET_SB) {
        sub_begin(filter);
    } else {
        filter->state = FILTER_DATA;   // NOP, GA, AYT, a stray SE ...
    }
}

}   // namespace

size_t key_filter_feed(KeyFilter *filter, const unsigned char *in, size_t length,
                       unsigned char *out) {
    size_t kept = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = in[i];
        switch (filter->state) {
        case FILTER_DATA:
            if (filter->telnet && c == TELNET_IAC)
                filter->state = FILTER_IAC;
            else if (filter_data(filter, c))
                out[kept++] = c;
            break;
        case FILTER_IAC:
            after_iac(filter, c);
            break;
        case FILTER_OPTION:
            filter->state = FILTER_DATA;
            break;
        case FILTER_SUB:
            if (c == TELNET_IAC)
                filter->state = FILTER_SUB_IAC;
            else
                sub_byte(filter, c);
            break;
        case FILTER_SUB_IAC:
            if (c == TELNET_SE) {
                sub_end(filter);
            } else if (c == TELNET_IAC) {
                filter->state = FILTER_SUB;
                sub_byte(filter, c);
            } else {
                after_iac(filter, c);   // the subnegotiation broke off: this is a command
            }
            break;
        default:
            filter->state = FILTER_DATA;
            break;
        }
    }
    return kept;
}
