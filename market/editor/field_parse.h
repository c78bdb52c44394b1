// Checking and storing one typed answer of the editor's field entries. No terminal: the
// entries in field_entry.h ask, show the refusals and redraw.
#pragma once

#include <cstdint>

enum FieldAnswer {
    FIELD_EMPTY    =  0,   // nothing typed: the value stays, nothing is shown
    FIELD_STORED   =  1,   // accepted and stored
    FIELD_REFUSED  = -1,   // outside the field's rule: the value stays, the message is shown
};

// The largest price the records hold (16-bit fields).
constexpr long FIELD_PRICE_MAX = INT16_MAX;
// The largest count or cash amount (32-bit fields).
constexpr long FIELD_COUNT_MAX = INT32_MAX;

// Reads the answer as a decimal integer prefix: leading blanks skipped, an optional sign, then
// digits up to the first other character (no digits reads as 0). Stores it in *value and
// returns FIELD_STORED when it lies in low..high; FIELD_REFUSED otherwise (also for a number
// too long for any field); FIELD_EMPTY for an empty answer. *value changes only when stored.
int field_number(const char *answer, long low, long high, long *value);
// The same into a 32-bit or a 16-bit field (high must fit the field).
int field_number32(const char *answer, long low, long high, int32_t *value);
int field_number16(const char *answer, long low, long high, int16_t *value);

// A player name of 1 to 31 characters, stored upper-cased and blank-filled to 31, terminated
// (name holds 32 bytes).
int field_player_name(const char *answer, char *name);
// A company name of 1 to 31 characters, stored as typed, blank-filled to 31, terminated.
int field_company_name(const char *answer, char *name);
// An exchange symbol of exactly 3 characters (any, blanks too), stored upper-cased and
// terminated (symbol holds 4 bytes).
int field_symbol(const char *answer, char *symbol);
// A date of exactly 11 characters, stored as typed and terminated (date holds 12 bytes). Only
// the length is checked.
int field_date(const char *answer, char *date);
