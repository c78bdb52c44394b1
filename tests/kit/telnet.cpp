/*
 * Plays the client's half of a telnet connection: it escapes outgoing data, builds the window-size
 * message and takes the received stream apart. The decoder goes byte by byte through its states
 * and holds the state and the half-read command in members, so a piece may end anywhere. A
 * finished option request goes to commands_ and then to answer, which may append a reply for the
 * caller to send.
 */
#include "tests/kit/telnet.h"

#include <algorithm>

namespace kit {

std::string telnet_escape(const std::string &data) {
    std::string out;
    out.reserve(data.size());
    for (unsigned char b : data) {
        out += (char)b;
        if (b == TELNET_IAC) out += (char)b;
    }
    return out;
}

std::string telnet_window_size(int columns, int rows) {
    // Each number goes as two bytes, high one first: 80 is 00 50, and 255 is 00 FF, which the
    // escape makes 00 FF FF.
    std::string numbers = {(char)(columns >> 8), (char)columns, (char)(rows >> 8), (char)rows};
    return std::string("\xff\xfa") + (char)TELOPT_NAWS + telnet_escape(numbers) + "\xff\xf0";
}

void TelnetDecoder::answer(unsigned char verb, unsigned char option, std::string *replies) {
    if (!answer_ || replies == nullptr) return;
    // The verb is part of the key, so WILL and DO for one option each get their own answer.
    std::string key = {(char)verb, (char)option};
    if (std::find(answered_.begin(), answered_.end(), key) != answered_.end()) return;
    answered_.push_back(key);
    unsigned char reply;
    if (verb == TELNET_WILL)
        reply = (option == TELOPT_ECHO || option == TELOPT_SGA || option == TELOPT_BINARY) ? TELNET_DO : TELNET_DONT;
    else if (verb == TELNET_DO && option == TELOPT_NAWS && columns_ > 0)
        reply = TELNET_WILL;
    else if (verb == TELNET_DO)
        reply = TELNET_WONT;
    else
        return;   // WONT and DONT need no answer from a client that asked for nothing
    *replies += (char)TELNET_IAC;
    *replies += (char)reply;
    *replies += (char)option;
    if (reply == TELNET_WILL)
        *replies += telnet_window_size(columns_, rows_);
}

std::string TelnetDecoder::feed(const std::string &bytes, std::string *replies) {
    std::string data;
    for (unsigned char b : bytes) {
        switch (state_) {
        case DATA:
            if (b == TELNET_IAC) state_ = IAC;
            else data += (char)b;
            break;
        case IAC:
            if (b == TELNET_IAC) {
                data += (char)b;
                state_ = DATA;
            } else if (b >= TELNET_WILL) {
                // Codes 251 to 254 need an option byte to follow; 255 was taken above.
                current_.assign(1, (char)b);
                state_ = OPTION;
            } else if (b == TELNET_SB) {
                current_.assign(1, (char)b);
                state_ = SUB;
            } else {
                commands_.push_back(std::string(1, (char)b));
                // Codes below 240 are no telnet commands. An undoubled FF before "]" (5D) counts
                // here, and the 5D is lost to the data.
                if (b < TELNET_SE) stray_++;
                state_ = DATA;
            }
            break;
        case OPTION:
            current_ += (char)b;
            commands_.push_back(current_);
            answer((unsigned char)current_[0], b, replies);
            state_ = DATA;
            break;
        case SUB:
            // The bytes are kept as they came, so a doubled FF stays doubled in commands_.
            current_ += (char)b;
            if (b == TELNET_IAC) state_ = SUB_IAC;
            break;
        case SUB_IAC:
            current_ += (char)b;
            if (b == TELNET_SE) {
                commands_.push_back(current_);
                state_ = DATA;
            } else {
                state_ = SUB;   // IAC IAC inside the subnegotiation
            }
            break;
        }
    }
    return data;
}

}  // namespace kit
