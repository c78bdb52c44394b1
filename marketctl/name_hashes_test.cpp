// The names' hashes by which check finds a name stored twice: names the game takes for one
// hash alike, others apart, and every hash met twice is found, however the parts fill.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "common/player_names.h"
#include "marketctl/name_hashes.h"

namespace {

// A name field as stored: the name, a NUL, then `after` in the bytes that follow it.
std::vector<unsigned char> field(const std::string &name, const std::string &after = "") {
    std::vector<unsigned char> f(NAME_SIZE, 0);
    std::memcpy(f.data(), name.data(), std::min(name.size(), (size_t)NAME_SIZE));
    if (name.size() + 1 < (size_t)NAME_SIZE)
        std::memcpy(f.data() + name.size() + 1, after.data(),
                    std::min(after.size(), NAME_SIZE - name.size() - 1));
    return f;
}

TEST(NameHash, NamesTheGameTakesForOneHashAlike) {
    const std::string longest(31, 'M');
    const struct {
        std::vector<unsigned char> a, b;
    } cases[] = {
        {field("ANNE ARBOR"), field("anne arbor")},
        {field("Anne Arbor \t "), field("ANNE ARBOR")},
        {field("ZOE"), field("zoe", "JUNK AFTER THE NUL")},
        {field("J\x81RGEN \xC4"), field("j\x81rgen \xC4")},
        {field(longest + "X"), field(longest + "Y")},   // no NUL: 31 characters count
        {field("ANNE"), field("ANNE ARBOR")},
        {field("[A"), field("{A")},                 // just past Z and z
        {field("@`"), field("``")},                 // just before A and a
        {field("\xE9T\xC9"), field("\xC9T\xC9")},   // bytes past 127 keep their case
        {field("ANNE ARBOR"), field("ANNE  ARBOR")},
        {field(" ANNE"), field("ANNE")},
        {field(""), field(" ")},
        {field("A\tB"), field("A B")},
    };
    for (const auto &c : cases) {
        std::string a((const char *)c.a.data(), strnlen((const char *)c.a.data(), NAME_SIZE));
        std::string b((const char *)c.b.data(), strnlen((const char *)c.b.data(), NAME_SIZE));
        SCOPED_TRACE("\"" + a + "\" and \"" + b + "\"");
        NameKey key;
        name_key_make(&key, a.c_str());
        bool same = name_key_matches(&key, c.b.data()) == 1;
        EXPECT_EQ(same, name_hash(c.a.data()) == name_hash(c.b.data()));
    }
}

uint64_t spread(uint64_t i) {
    i ^= i >> 31;
    i *= 0x9e3779b97f4a7c15ULL;
    return i ^ (i >> 29);
}

TEST(NameHashes, FindsEveryHashMetMoreThanOnce) {
    const struct {
        const char *what;
        int64_t expected;    // as told at the start
        uint64_t top_byte;   // of every hash; 256: spread over all the parts
    } cases[] = {
        {"as many as told", 20000, 256},
        {"far more than told: most spill", 0, 256},
        {"all in one part", 20000, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        static NameHashes set;
        name_hashes_start(&set, c.expected);
        std::set<uint64_t> twice;
        for (uint64_t i = 0; i < 20000; i++) {
            uint64_t h = spread(i);
            if (c.top_byte < 256)
                h = (h >> 8) | c.top_byte << 56;
            name_hashes_add(&set, h);
            if (i % 97 == 0) {   // again, and some a third time
                name_hashes_add(&set, h);
                if (i % 2 == 0)
                    name_hashes_add(&set, h);
                twice.insert(h);
            }
        }
        name_hashes_add(&set, 0);   // 0 too, twice
        name_hashes_add(&set, 0);
        twice.insert(0);
        EXPECT_EQ(twice.size(), name_hashes_find_repeated(&set));
        EXPECT_EQ(twice, std::set<uint64_t>(set.repeated.begin(), set.repeated.end()));
    }
}

}   // namespace
