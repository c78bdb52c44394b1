/*
 * Cuts text out of fixed-width fields and escapes it byte by byte for each output. Apart from the
 * ANSI form, the escapers share one loop that passes each byte, its UTF-8 form and a control flag
 * to a lambda, which decides what is appended. The lambdas test the source byte, so an escape
 * already written is not escaped again.
 */
#include "marketctl/text_escape.h"

#include <cstdio>
#include <cstring>

#include "doorlog/cp437_utf8.h"

std::string field_text(const char *field, int width) {
    // A field without a NUL is still read no further than width - 1 bytes. width must be at least
    // 1: 0 would turn into a huge size_t.
    size_t length = strnlen(field, (size_t)(width - 1));
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\t'))
        length--;
    return std::string(field, length);
}

namespace {

// A byte that cp437_to_utf8 passes on as a control.
bool is_control(unsigned char c, size_t utf8_length, const unsigned char *utf8) {
    // Plain ASCII also comes back as its own single byte, so c < 32 is needed to tell a control
    // from a letter.
    return utf8_length == 1 && utf8[0] == c && c < 32;
}

// The text byte by byte through `put`: each byte's UTF-8 form, or `control` for a control.
template <typename Put>
std::string convert(const std::string &cp437, Put put) {
    std::string out;
    for (unsigned char c : cp437) {
        unsigned char bytes[3];
        size_t n = cp437_to_utf8(c, bytes);
        put(&out, c, is_control(c, n, bytes), std::string((const char *)bytes, n));
    }
    return out;
}

}   // namespace

std::string text_utf8(const std::string &cp437) {
    return convert(cp437, [](std::string *out, unsigned char, bool control, const std::string &u) {
        *out += control ? std::string("?") : u;
    });
}

std::string text_ansi(const std::string &cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        unsigned char bytes[3];
        size_t n = cp437_to_utf8(c, bytes);
        out += is_control(c, n, bytes) ? '?' : (char)c;
    }
    return out;
}

std::string text_json(const std::string &cp437) {
    return "\"" + convert(cp437, [](std::string *out, unsigned char c, bool control,
                                    const std::string &u) {
        if (control) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            *out += escape;
        } else if (c == '"' || c == '\\') {
            *out += '\\';
            *out += (char)c;
        } else {
            *out += u;
        }
    }) + "\"";
}

std::string text_html(const std::string &cp437) {
    return convert(cp437, [](std::string *out, unsigned char c, bool control,
                             const std::string &u) {
        if (control)
            *out += "&#xFFFD;";
        else if (c == '&')
            *out += "&amp;";
        else if (c == '<')
            *out += "&lt;";
        else if (c == '>')
            *out += "&gt;";
        else if (c == '"')
            *out += "&quot;";
        else if (c == '\'')
            *out += "&#39;";
        else
            *out += u;
    });
}

int utf8_width(const std::string &utf8) {
    int width = 0;
    // Continuation bytes (10xxxxxx) are skipped, so C3 9C counts as one.
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80)
            width++;
    return width;
}
