// Player and sysop names as the game compares them.
#include <cctype>
#include <cstring>

#include "market/session/session.h"

namespace {

// The longest name text the game holds (a configuration value); a name without a terminator
// within it is taken as that long.
const size_t NAME_COMPARE_LIMIT = CONFIG_VALUE_SIZE - 1;

size_t name_length(const char *name) {
    size_t n = strnlen(name, NAME_COMPARE_LIMIT);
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
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i]))
            return 0;
    }
    return 1;
}
