// The league's key files: modes, no overwriting, exposed or damaged files refused.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/league/league_keys.h"
#include "common/test_support.h"

namespace {

// The constructor uses EXPECT because ASSERT returns from its function, which a constructor does
// not allow. A failure is recorded and the test goes on.
struct Pair {
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
    Pair() { EXPECT_EQ(LEAGUE_KEY_OK, league_make_keys(&public_key, &secret_key)); }
};

// The mask drops the file type bits. A missing file gives -1, which equals no mode, so the
// comparison fails.
int mode_of(const char *path) {
    struct stat status;
    return stat(path, &status) == 0 ? (int)(status.st_mode & 07777) : -1;
}

// Keeps names starting with '.', since that is how write_key_file names its temporary files.
std::vector<std::string> names_here() {
    std::vector<std::string> names;
    DIR *dir = opendir(".");
    for (struct dirent *e = dir ? readdir(dir) : nullptr; e != nullptr; e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (dir)
        closedir(dir);
    return names;
}

void put_text(const char *path, const std::string &text, mode_t mode) {
    put_file(path, std::vector<unsigned char>(text.begin(), text.end()));
    chmod(path, mode);
}

TEST(LeagueKeys, FilesRoundTripWithTheirModesWhateverTheUmask) {
    ScopedWorkDir dir;
    Pair pair;
    mode_t old = umask(0);
    ASSERT_EQ(LEAGUE_KEY_OK, league_write_secret_key("board.key", &pair.secret_key, "secret"));
    ASSERT_EQ(LEAGUE_KEY_OK, league_write_public_key("board.pub", &pair.public_key, "public"));
    umask(old);
    EXPECT_EQ(0600, mode_of("board.key"));
    // mkstemp alone would leave 0600 here, so this shows that fchmod ran.
    EXPECT_EQ(0644, mode_of("board.pub"));
    LeaguePublicKey public_key;
    LeagueSecretKey secret_key;
    ASSERT_EQ(LEAGUE_KEY_OK, league_read_public_key("board.pub", &public_key));
    ASSERT_EQ(LEAGUE_KEY_OK, league_read_secret_key("board.key", &secret_key));
    EXPECT_EQ(0, memcmp(public_key.bytes, pair.public_key.bytes, LEAGUE_PUBLIC_KEY_SIZE));
    EXPECT_EQ(0, memcmp(secret_key.bytes, pair.secret_key.bytes, LEAGUE_SECRET_KEY_SIZE));
    std::vector<unsigned char> text = file_bytes("board.pub");
    EXPECT_EQ("# public\n", std::string(text.begin(), text.begin() + 9));
    EXPECT_EQ(9u + 64u + 1u, text.size()) << "a comment line and one line of hex";
    EXPECT_EQ(2u, names_here().size()) << "no temporary file left";
}

TEST(LeagueKeys, AnExistingFileIsNeverReplaced) {
    ScopedWorkDir dir;
    Pair pair;
    put_text("board.key", "mine\n", 0600);
    // A dangling link: the test never makes its target, so stat would call the name free, while
    // lstat finds it taken.
    symlink("elsewhere", "board.pub");
    EXPECT_EQ(LEAGUE_KEY_EXISTS, league_write_secret_key("board.key", &pair.secret_key, "secret"));
    EXPECT_EQ(LEAGUE_KEY_EXISTS, league_write_public_key("board.pub", &pair.public_key, "public"));
    std::vector<unsigned char> kept = file_bytes("board.key");
    EXPECT_EQ("mine\n", std::string(kept.begin(), kept.end()));
    EXPECT_EQ(2u, names_here().size()) << "no temporary file left";
}

TEST(LeagueKeys, ASecretKeyOthersMayUseIsRefused) {
    ScopedWorkDir dir;
    Pair pair;
    ASSERT_EQ(LEAGUE_KEY_OK, league_write_secret_key("board.key", &pair.secret_key, "secret"));
    LeagueSecretKey key;
    // Each mode has at least one of the 077 bits, and one is enough: 0602 & 077 is 2. The 0400
    // below has none.
    for (mode_t mode : {0644, 0640, 0604, 0620, 0602, 0660}) {
        chmod("board.key", mode);
        EXPECT_EQ(LEAGUE_KEY_EXPOSED, league_read_secret_key("board.key", &key))
            << std::oct << mode;
    }
    chmod("board.key", 0400);
    EXPECT_EQ(LEAGUE_KEY_OK, league_read_secret_key("board.key", &key));
}

TEST(LeagueKeys, DamagedOrMissingFilesAreRefused) {
    ScopedWorkDir dir;
    Pair pair, other;
    char hex[2 * LEAGUE_SECRET_KEY_SIZE + 1];
    // Each call writes two digits and a NUL that the next call overwrites; the last NUL ends the
    // string after 64 digits.
    for (int i = 0; i < LEAGUE_PUBLIC_KEY_SIZE; i++)
        snprintf(hex + 2 * i, 3, "%02x", pair.public_key.bytes[i]);
    std::string good(hex);
    LeaguePublicKey key;
    EXPECT_EQ(LEAGUE_KEY_MISSING, league_read_public_key("none.pub", &key));
    // The empty and comment-only texts leave parse_key with nothing found. The blank keeps the
    // line at 64 characters, so only the decoder can refuse it. Two keys get past the first key
    // line and stop at the second. The empty line fails on its length, 0 instead of 64.
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"comment only", "# key\n"},
        {"no line end", "# key\n" + good},
        {"a digit short", "# key\n" + good.substr(1) + "\n"},
        {"a digit more", "# key\n" + good + "0\n"},
        {"not hex", "# key\n" + good.substr(0, 63) + "g\n"},
        {"blank inside", "# key\n" + good.substr(0, 32) + " " + good.substr(33) + "\n"},
        {"two keys", "# key\n" + good + "\n" + good + "\n"},
        {"an empty line", "# key\n\n" + good + "\n"},
    };
    for (const auto &c : cases) {
        remove("k.pub");
        put_text("k.pub", c.text, 0644);
        EXPECT_EQ(LEAGUE_KEY_BAD, league_read_public_key("k.pub", &key)) << c.what;
    }
    // The same digits are accepted here, so the refusals above come from the damage and not from
    // the key.
    put_text("k.pub", "# key\n# more\n" + good + "\n", 0644);
    EXPECT_EQ(LEAGUE_KEY_OK, league_read_public_key("k.pub", &key));

    // A secret key whose public half is another key's.
    LeagueSecretKey mixed = pair.secret_key;
    // Offset 32 is where the public half begins. The file is well formed, so parse_key accepts it
    // and only the seed comparison refuses it.
    memcpy(mixed.bytes + 32, other.public_key.bytes, LEAGUE_PUBLIC_KEY_SIZE);
    ASSERT_EQ(LEAGUE_KEY_OK, league_write_secret_key("mixed.key", &mixed, "mixed"));
    LeagueSecretKey read;
    EXPECT_EQ(LEAGUE_KEY_BAD, league_read_secret_key("mixed.key", &read));
    // read_key tests the mode before the text, so at 0644 this would be LEAGUE_KEY_EXPOSED. At
    // 0600 the 64 digits meet an expected 128.
    chmod("k.pub", 0600);
    EXPECT_EQ(LEAGUE_KEY_BAD, league_read_secret_key("k.pub", &read))
        << "a public key is no secret one";
}

}   // namespace
