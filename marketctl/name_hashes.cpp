#include "marketctl/name_hashes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/le_bytes.h"

namespace {

// The eight bytes of a word with a-z made A-Z, every other byte as it is.
inline uint64_t ascii_upper(uint64_t w) {
    const uint64_t high = 0x8080808080808080ULL;
    uint64_t low7 = w & ~high;
    uint64_t from_a = low7 + 0x1f1f1f1f1f1f1f1fULL;   // bit 7 set from 'a' (0x61) up
    uint64_t past_z = low7 + 0x0505050505050505ULL;   // bit 7 set from '{' (0x7b) up
    uint64_t lower = from_a & ~past_z & ~w & high;
    return w ^ (lower >> 2);   // 0x80 >> 2: the 0x20 of the case
}

}   // namespace

uint64_t name_hash(const unsigned char *field) {
    uint64_t words[NAME_SIZE / 8];
    int length = NAME_SIZE - 1;
    for (int i = NAME_SIZE / 8 - 1; i >= 0; i--) {   // the name ends at its first NUL
        words[i] = (uint64_t)(uint32_t)get_le32(field + 8 * i) |
                   (uint64_t)(uint32_t)get_le32(field + 8 * i + 4) << 32;
        uint64_t nul = (words[i] - 0x0101010101010101ULL) & ~words[i] & 0x8080808080808080ULL;
        if (nul != 0)
            length = 8 * i + __builtin_ctzll(nul) / 8;
    }
    if (length > NAME_SIZE - 1)
        length = NAME_SIZE - 1;
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\t'))
        length--;
    // Each word times its own odd constant, summed (the products do not wait on each other),
    // then mixed so that every bit of the sum reaches every bit of the hash.
    static const uint64_t factors[NAME_SIZE / 8] = {0xff51afd7ed558ccdULL, 0xc4ceb9fe1a85ec53ULL,
                                                    0x94d049bb133111ebULL, 0xbf58476d1ce4e5b9ULL};
    uint64_t h = (uint64_t)length * 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < NAME_SIZE / 8; i++) {
        int bytes = length - 8 * i;
        uint64_t w = bytes >= 8   ? words[i]
                     : bytes <= 0 ? 0
                                  : words[i] & ((1ULL << (8 * bytes)) - 1);
        h += ascii_upper(w) * factors[i];
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

void name_hashes_start(NameHashes *set, int64_t expected) {
    // Hashes spread evenly over the parts: room for the mean and three standard deviations,
    // so that few spill, and the room left empty costs little.
    double mean = (double)(expected > 0 ? expected : 0) / NAME_HASH_PARTS;
    set->room = (int64_t)(mean + 3 * std::sqrt(mean)) + 16;
    set->parts.reset(new uint64_t[(size_t)(set->room * NAME_HASH_PARTS)]);
    std::memset(set->filled, 0, sizeof set->filled);
    set->spilled.clear();
    set->repeated.clear();
}

namespace {

// Adds a hash to an open-addressing table (0 = an empty slot); 1 when it was there.
int seen_before(std::vector<uint64_t> *slots, bool *zero_seen, uint64_t h) {
    if (h == 0) {
        bool before = *zero_seen;
        *zero_seen = true;
        return before;
    }
    size_t mask = slots->size() - 1;
    size_t at = (size_t)h & mask;
    while ((*slots)[at] != 0 && (*slots)[at] != h)
        at = (at + 1) & mask;
    if ((*slots)[at] == h)
        return 1;
    (*slots)[at] = h;
    return 0;
}

}   // namespace

size_t name_hashes_find_repeated(NameHashes *set) {
    std::sort(set->spilled.begin(), set->spilled.end());
    size_t spill = 0;
    std::vector<uint64_t> slots;
    for (int p = 0; p < NAME_HASH_PARTS; p++) {
        size_t spill_end = spill;
        while (spill_end < set->spilled.size() &&
               (int)(set->spilled[spill_end] >> (64 - NAME_HASH_PART_BITS)) == p)
            spill_end++;
        size_t n = (size_t)set->filled[p] + (spill_end - spill);
        size_t size = 16;
        while (size < 2 * n)
            size *= 2;
        slots.assign(size, 0);
        bool zero_seen = false;
        const uint64_t *part = set->parts.get() + (size_t)(p * set->room);
        for (int64_t i = 0; i < set->filled[p]; i++)
            if (seen_before(&slots, &zero_seen, part[i]))
                set->repeated.insert(part[i]);
        for (; spill < spill_end; spill++)
            if (seen_before(&slots, &zero_seen, set->spilled[spill]))
                set->repeated.insert(set->spilled[spill]);
    }
    return set->repeated.size();
}
