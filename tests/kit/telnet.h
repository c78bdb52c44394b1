// The client side of telnet (RFC 854) as a caller's terminal program speaks it.
#pragma once

#include <string>
#include <vector>

namespace kit {

enum TelnetByte {
    TELNET_SE   = 240,
    TELNET_NOP  = 241,
    TELNET_GA   = 249,
    TELNET_SB   = 250,
    TELNET_WILL = 251,
    TELNET_WONT = 252,
    TELNET_DO   = 253,
    TELNET_DONT = 254,
    TELNET_IAC  = 255,
};

enum TelnetOption {
    TELOPT_BINARY = 0,
    TELOPT_ECHO   = 1,
    TELOPT_SGA    = 3,
    TELOPT_TTYPE  = 24,
    TELOPT_NAWS   = 31,
};

// Data bytes as they go on the wire: every 0xFF doubled.
std::string telnet_escape(const std::string &data);

// IAC SB NAWS with the window size and IAC SE: what a client sends when it agreed to NAWS
// and whenever its window changes (a byte 255 in the numbers doubled).
std::string telnet_window_size(int columns, int rows);

// Splits what a telnet server sent into data and commands. Feed it the received bytes in
// any pieces; a command cut between two pieces is completed by the next one.
class TelnetDecoder {
public:
    // Answers the server's option requests the way a plain BBS client does (DO for WILL
    // ECHO, SGA and BINARY; DONT for any other WILL; WONT for every DO), each option once,
    // unless answer is false (then requests are only recorded).
    explicit TelnetDecoder(bool answer = true) : answer_(answer) {}

    // From now on DO NAWS is answered WILL NAWS and the window size, as a client that
    // tells its size does (columns 0: refused with WONT, as before).
    void set_window(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
    }

    // Returns the data bytes in bytes (IAC IAC as one 0xFF); replies to send back are
    // appended to replies.
    std::string feed(const std::string &bytes, std::string *replies);

    // Every command received, in order, as its bytes without the leading IAC
    // ({WILL, 1}, {NOP}, {SB, 31, ..., IAC, SE}).
    const std::vector<std::string> &commands() const { return commands_; }
    // Commands whose code is not a telnet command (240-254): a sign that a data byte
    // 0xFF was sent without doubling.
    int stray_commands() const { return stray_; }

private:
    enum State { DATA, IAC, OPTION, SUB, SUB_IAC };
    void answer(unsigned char verb, unsigned char option, std::string *replies);

    bool answer_;
    int columns_ = 0;
    int rows_ = 0;
    State state_ = DATA;
    std::string current_;
    std::vector<std::string> commands_;
    std::vector<std::string> answered_;
    int stray_ = 0;
};

}  // namespace kit
