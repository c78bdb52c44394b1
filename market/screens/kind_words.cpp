/*
 * Looks a kind up in a fixed table after a range check: 1 gives "common" or "Common", -1 or
 * KIND_COUNT an empty string.
 */
#include "market/screens/kind_words.h"

#include "common/market_file.h"

const char *kind_word(int kind) {
    static const char *const WORDS[KIND_COUNT] = {"options", "common", "preferred", "bonds"};
    return kind >= 0 && kind < KIND_COUNT ? WORDS[kind] : "";
}

const char *kind_label(int kind) {
    static const char *const LABELS[KIND_COUNT] = {"Options", "Common", "Preferred", "Bonds"};
    return kind >= 0 && kind < KIND_COUNT ? LABELS[kind] : "";
}
