// Player names as the game compares them: without case and without trailing blanks.
#pragma once

#include "common/records.h"

// A name made ready for comparing against many stored records.
struct NameKey {
    char upper[NAME_SIZE];   // at most 31 characters, upper-cased, trailing blanks dropped
    int length;
    unsigned char fold[256]; // each byte as toupper gives it, looked up once per key
};

// The key of a name: its first 31 characters (fewer at a NUL).
void name_key_make(NameKey *key, const char *name);

// The key of another name in a key made by name_key_make, its fold table kept: for passes
// that key every record of the file.
void name_key_refill(NameKey *key, const char *name);

// 1 when the record's name field (its NAME_SIZE file bytes: the name up to a NUL, at most 31
// characters) equals the key without case and trailing blanks or tabs, else 0.
int name_key_matches(const NameKey *key, const unsigned char *field);
