/*
 * Builds the text pieces that listings are put together from. Each function returns a new string
 * and keeps no state, so a caller joins head, lines and tail in the order it prints them. The ANSI
 * pieces count bytes as columns, as code page 437 has one byte a character, while padded measures
 * UTF-8 by its width.
 */
#include "marketctl/listing_parts.h"

#include <cstdarg>
#include <cstdio>

#include "marketctl/text_escape.h"

#define ESC LISTING_ESC

namespace {

// "T O P   1 0   T Y C O O N S": letters one blank apart, words three.
std::string spaced(const std::string &text) {
    std::string out;
    // A blank is only remembered until the next letter comes, so runs of blanks count once and
    // blanks at either end leave nothing.
    bool word_break = false;
    for (char c : text) {
        if (c == ' ') {
            word_break = true;
            continue;
        }
        if (!out.empty())
            out += word_break ? "   " : " ";
        out += c;
        word_break = false;
    }
    return out;
}

std::string centred(const std::string &text) {
    // The exchange's title is 57 characters once spaced, so it gets (79 - 57) / 2 = 11 blanks;
    // text wider than the screen gets none.
    int left = (79 - (int)text.size()) / 2;
    return std::string((size_t)(left > 0 ? left : 0), ' ') + text;
}

const char EXCHANGE_TITLE[] = "THE VANTRELIUM STOCK EXCHANGE";

}   // namespace

std::string printed(const char *format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // Longer output is cut: vsnprintf stops at 255 bytes and a NUL.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string padded(const std::string &utf8, int width) {
    int have = utf8_width(utf8);
    return have >= width ? utf8 : utf8 + std::string((size_t)(width - have), ' ');
}

std::string ansi_head(const std::string &title) {
    std::string out = ESC "[0m" ESC "[2J" ESC "[H\r\n";
    out += ESC "[1;33m" + centred(spaced(EXCHANGE_TITLE)) + "\r\n";
    out += ESC "[1;36m" + centred(spaced(title)) + "\r\n\r\n";
    return out;
}

std::string ansi_rule() {
    return ESC "[0;34m     " + std::string(69, '\xC4') + "\r\n";
}

std::string html_head(const std::string &title, const std::string &facts_html) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           text_html(title) +
           "</title>\n<style>\n"
           "body { font-family: sans-serif; background: #000; color: #ccc; }\n"
           "table { border-collapse: collapse; }\n"
           "th, td { padding: 0.2em 0.8em; border-bottom: 1px solid #335; }\n"
           "td.number { text-align: right; font-family: monospace; }\n"
           "</style>\n</head>\n<body>\n<h1>" +
           text_html(title) + "</h1>\n" + facts_html + "<table>\n";
}

const char HTML_TAIL[] = "</table>\n</body>\n</html>\n";
