// Which names of market.plr are stored more than once, found without keeping the names:
// each name is kept as a 64-bit hash during the pass, and afterwards the hashes met more
// than once are picked out. Two different names give the same hash only by a chance of
// about one in 2^64 per pair; the records of a repeated hash are compared by name all the
// same (inspect.cpp), so a collision costs a second pass, never a wrong report.
//
// The hashes are kept in 64 parts by their top six bits, so that each part can afterwards be
// looked through within the processor's caches. Memory: a little over 8 bytes a record, and
// the repeated hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/records.h"

constexpr int NAME_HASH_PART_BITS = 6;   // a part for each value of the top bits
constexpr int NAME_HASH_PARTS = 1 << NAME_HASH_PART_BITS;

struct NameHashes {
    std::unique_ptr<uint64_t[]> parts;       // NAME_HASH_PARTS regions of `room` hashes
    int64_t room;                            // hashes a region holds
    int64_t filled[NAME_HASH_PARTS];         // hashes in each region
    std::vector<uint64_t> spilled;           // those that found their region full
    std::unordered_set<uint64_t> repeated;   // each hash met more than once
};

// The hash of a record's name field (its NAME_SIZE file bytes), read as the game compares
// names (player_names.h) in the C locale it runs in: up to a NUL, at most 31 bytes, trailing
// blanks and tabs dropped, a-z the same as A-Z. Names the game takes for one give one hash.
uint64_t name_hash(const unsigned char *field);

// Empties the set, made ready for about `expected` names.
void name_hashes_start(NameHashes *set, int64_t expected);

inline void name_hashes_add(NameHashes *set, uint64_t hash) {
    int part = (int)(hash >> (64 - NAME_HASH_PART_BITS));
    if (set->filled[part] < set->room)
        set->parts[part * set->room + set->filled[part]++] = hash;
    else
        set->spilled.push_back(hash);
}

// Fills set->repeated from the hashes added. Returns the number of hashes met more than
// once.
size_t name_hashes_find_repeated(NameHashes *set);
