#include "door/key_filter.h"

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
            if (c == TELNET_IAC) {
                filter->state = FILTER_DATA;   // data byte 255: never a key
                filter_data(filter, c);
            } else if (c >= TELNET_WILL && c <= TELNET_DONT) {
                filter->state = FILTER_OPTION;
            } else if (c == TELNET_SB) {
                filter->state = FILTER_SUB;
            } else {
                filter->state = FILTER_DATA;   // NOP, GA, AYT, a stray SE ...
            }
            break;
        case FILTER_OPTION:
            filter->state = FILTER_DATA;
            break;
        case FILTER_SUB:
            if (c == TELNET_IAC)
                filter->state = FILTER_SUB_IAC;
            break;
        case FILTER_SUB_IAC:
            filter->state = (c == TELNET_SE) ? FILTER_DATA : FILTER_SUB;
            break;
        default:
            filter->state = FILTER_DATA;
            break;
        }
    }
    return kept;
}
