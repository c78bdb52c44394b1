// The rules of the editor's fields: numbers as typed prefixes, names, symbols, dates.
#include "market/editor/field_parse.h"

#include <cctype>
#include <cstring>

#include "common/records.h"

namespace {

// More digits than any field can hold: the number is refused, never wrapped.
const long NUMBER_LIMIT = 10000000000L;

}   // namespace

int field_number(const char *answer, long low, long high, long *value) {
    // Only a zero-length answer counts as empty. A single blank goes on, finds no digits and reads
    // as 0.
    if (answer[0] == '\0')
        return FIELD_EMPTY;
    const char *p = answer;
    while (*p == ' ' || *p == '\t')
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        p++;
    }
    long number = 0;
    int too_long = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        // Checking before multiplying keeps the number far below the range of a 64-bit long.
        // 10000000000 is still built, but one more digit sets too_long; leading zeros do no harm,
        // so 0005 reads as 5.
        if (number < NUMBER_LIMIT)
            number = number * 10 + (*p - '0');
        else
            too_long = 1;
    }
    if (negative)
        number = -number;
    // The range applies to the signed number: with low at 0, -5 is refused while -0 is stored as
    // 0.
    if (too_long || number < low || number > high)
        return FIELD_REFUSED;
    *value = number;
    return FIELD_STORED;
}

int field_number32(const char *answer, long low, long high, int32_t *value) {
    long number = 0;
    int rc = field_number(answer, low, high, &number);
    // The cast comes after the range check, so it loses nothing as long as the caller's bounds fit
    // the field.
    if (rc == FIELD_STORED)
        *value = (int32_t)number;
    return rc;
}

int field_number16(const char *answer, long low, long high, int16_t *value) {
    long number = 0;
    int rc = field_number(answer, low, high, &number);
    if (rc == FIELD_STORED)
        *value = (int16_t)number;
    return rc;
}

namespace {

// A name of 1 to 31 characters, blank-filled to 31.
int store_name(const char *answer, char *name, int upper) {
    size_t length = std::strlen(answer);
    if (length == 0)
        return FIELD_EMPTY;
    if (length > NAME_SIZE - 1)
        return FIELD_REFUSED;
    // The loop runs over the whole field rather than the answer, so BOB is followed by 28 blanks
    // and no part of the old name survives.
    for (size_t i = 0; i < NAME_SIZE - 1; i++) {
        char c = i < length ? answer[i] : ' ';
        // toupper is undefined for negative values, which a plain char may hold for characters
        // above 127.
        name[i] = upper ? (char)std::toupper((unsigned char)c) : c;
    }
    name[NAME_SIZE - 1] = '\0';
    return FIELD_STORED;
}

}   // namespace

int field_player_name(const char *answer, char *name) {
    return store_name(answer, name, 1);
}

int field_company_name(const char *answer, char *name) {
    return store_name(answer, name, 0);
}

int field_symbol(const char *answer, char *symbol) {
    size_t length = std::strlen(answer);
    if (length == 0)
        return FIELD_EMPTY;
    // Unlike names, a symbol is never padded: two characters are refused just as four are.
    if (length != SYMBOL_SIZE - 1)
        return FIELD_REFUSED;
    for (size_t i = 0; i < SYMBOL_SIZE - 1; i++)
        symbol[i] = (char)std::toupper((unsigned char)answer[i]);
    symbol[SYMBOL_SIZE - 1] = '\0';
    return FIELD_STORED;
}

int field_date(const char *answer, char *date) {
    size_t length = std::strlen(answer);
    if (length == 0)
        return FIELD_EMPTY;
    if (length != DATE_SIZE - 1)
        return FIELD_REFUSED;
    // The length is already known to be exact, so the copy fills the field up to its terminator.
    std::memcpy(date, answer, DATE_SIZE - 1);
    date[DATE_SIZE - 1] = '\0';
    return FIELD_STORED;
}
