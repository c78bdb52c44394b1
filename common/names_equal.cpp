// Player and sysop names as the game compares them.
#include "common/names_equal.h"

#include <cctype>
#include <cstring>

namespace {

size_t name_length(const char *name) {
    size_t n = strnlen(name, NAME_TEXT_LIMIT);
    // Stops at zero, so a name of nothing but blanks has length 0.
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t'))
        n--;
    return n;
}

}   // namespace

int names_equal(const char *a, const char *b) {
    size_t na = name_length(a);
    size_t nb = name_length(b);
    if (na != nb)
        return 0;
    for (size_t i = 0; i < na; i++) {
        // toupper is undefined for negative values, which characters above 127 become where char
        // is signed; hence the casts.
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i]))
            return 0;
    }
    return 1;
}
