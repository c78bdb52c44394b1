/*
 * Turns a name into a trimmed, upper-cased key once, then tests stored name fields against it
 * through the key's own fold table, so name_key_make must come before a refill or a match.
 */
#include "common/player_names.h"

#include <cctype>
#include <cstring>

namespace {

int trimmed_length(const char *text, int limit) {
    int n = (int)strnlen(text, (size_t)limit);
    // A name of blanks alone trims to length 0; such a key matches only empty or blank names.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        n--;
    return n;
}

}   // namespace

void name_key_make(NameKey *key, const char *name) {
    for (int c = 0; c < 256; c++)
        key->fold[c] = (unsigned char)std::toupper(c);
    name_key_refill(key, name);
}

void name_key_refill(NameKey *key, const char *name) {
    key->length = trimmed_length(name, NAME_SIZE - 1);
    for (int i = 0; i < key->length; i++)
        key->upper[i] = (char)key->fold[(unsigned char)name[i]];
    key->upper[key->length] = '\0';
}

int name_key_matches(const NameKey *key, const unsigned char *field) {
    const char *name = (const char *)field;
    // Most records differ in their first letter: look at it before measuring the name.
    if (key->length > 0 && key->fold[field[0]] != (unsigned char)key->upper[0])
        return 0;
    // Without this, the key ANNE (4) would match ANNETTE (7) on its first four letters.
    if (trimmed_length(name, NAME_SIZE - 1) != key->length)
        return 0;
    for (int i = 0; i < key->length; i++)
        if (key->fold[field[i]] != (unsigned char)key->upper[i])
            return 0;
    return 1;
}
