// The pieces every listing of the sysop's tool is made of: printf into a line, columns of
// UTF-8 text, the ANSI heading and rule of the board's bulletins, the HTML page around a
// table.
#pragma once

#include <string>

#define LISTING_ESC "\x1b"

// printf into a string of at most 255 bytes.
std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A UTF-8 text padded with blanks to `width` characters.
std::string padded(const std::string &utf8, int width);

// The ANSI screen's start: cleared, the exchange's name and `title` centred and spaced out
// ("T O P   1 0   T Y C O O N S"), then an empty line.
std::string ansi_head(const std::string &title);

// The blue rule under a heading and after the last line.
std::string ansi_rule();

// An HTML page up to the opening <table>: `title` (plain text, escaped here) as its title
// and heading, then `facts_html` (already HTML).
std::string html_head(const std::string &title, const std::string &facts_html);

// What closes the table and the page.
extern const char HTML_TAIL[];
