// The twelve built-in companies.
#pragma once

// Sets market.last_update to "Jan 01 1900", the general trend to 5 and every company to its
// built-in values. Returns 0.
int set_default_market();

// Overwrites every field of market.companies[index] (0 to 11) with its built-in values; the
// bytes after each text's NUL are left as they were. Returns 0; -1 for an index out of
// range, changing nothing.
int set_default_company(int index);
