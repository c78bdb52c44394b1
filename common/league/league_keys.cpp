/*
 * Makes Ed25519 key pairs, keeps them in text files, and signs and checks byte buffers that end in
 * a key id and a signature. Writing goes from write_key, which builds the text, to write_key_file,
 * which fills a temporary file and moves it into place. Reading goes through read_key, which
 * examines the opened file before parse_key decodes it. The started flag in league_crypto_start is
 * the only state kept between calls.
 */
#include "common/league/league_keys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"

namespace {

constexpr int KEY_FILE_LIMIT = 4096;   // a key file is a few hundred bytes at most

// The folder part of a path ("." when it has none) and the name after it.
void split_path(const std::string &path, std::string *dir, std::string *name) {
    size_t slash = path.rfind('/');
    *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The new name is an entry in the folder, so flushing the file alone may not keep it through a
// crash. Errors are dropped, as the key file is already in place.
void sync_dir(const std::string &dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Moves from to path unless path exists: 0, 1 when it exists, -1 on another failure.
int rename_if_free(const char *from, const char *path) {
    // The kernel tests the name and moves the file in one step, so a file made after the caller's
    // lstat is still not replaced.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, path, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return 1;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // A file system without the no-replace rename: a hard link is refused just the same
    // when the name is taken.
    if (link(from, path) != 0)
        return errno == EEXIST ? 1 : -1;
    unlink(from);
    return 0;
}

int write_key_file(const char *path, const unsigned char *text, int size, mode_t mode) {
    std::string dir, name;
    split_path(path, &dir, &name);
    struct stat status;
    // lstat sees a symlink itself, so even a dangling one counts as a taken name. This is an early
    // way out; rename_if_free has the last word.
    if (lstat(path, &status) == 0)
        return LEAGUE_KEY_EXISTS;
    std::string temporary = dir + "/." + name + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return LEAGUE_KEY_FAILED;
    // fchmod sets the exact mode whatever the umask, where mkstemp gives 0600. The fsync comes
    // before the rename so that the final name does not reach the disk ahead of its contents.
    bool written = fchmod(fd, mode) == 0 && fd_write_full(fd, text, size) == size && fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    written = close(fd) == 0 && written;
    int moved = written ? rename_if_free(temporary.c_str(), path) : -1;
    if (moved != 0) {
        unlink(temporary.c_str());
        return moved > 0 ? LEAGUE_KEY_EXISTS : LEAGUE_KEY_FAILED;
    }
    sync_dir(dir);
    return LEAGUE_KEY_OK;
}

// "# comment\n" and the key in hex and "\n" into text; its length.
int key_text(const unsigned char *key, int size, const char *comment, std::string *text) {
    std::string hex((size_t)size * 2 + 1, '\0');
    sodium_bin2hex(&hex[0], hex.size(), key, (size_t)size);
    hex.resize((size_t)size * 2);
    *text = std::string("# ") + comment + "\n" + hex + "\n";
    sodium_memzero(&hex[0], hex.size());
    return (int)text->size();
}

int write_key(const char *path, const unsigned char *key, int size, const char *comment,
              mode_t mode) {
    // A line end in the comment would push the rest of it onto a line of its own, which parse_key
    // takes for the key unless it starts with '#'.
    if (league_crypto_start() != 0 || strchr(comment, '\n') != nullptr)
        return LEAGUE_KEY_FAILED;
    std::string text;
    int length = key_text(key, size, comment, &text);
    int rc = write_key_file(path, (const unsigned char *)text.data(), length, mode);
    sodium_memzero(&text[0], text.size());
    return rc;
}

// The key of `size` bytes from a key file's text: comment lines, then exactly one line of
// hex. 0, or -1 when the text is anything else.
int parse_key(const char *text, int length, unsigned char *key, int size) {
    int found = 0;
    for (int at = 0; at < length;) {
        const char *line = text + at;
        const char *end = (const char *)memchr(line, '\n', (size_t)(length - at));
        if (end == nullptr)
            return -1;   // every line ends in a line end
        int line_length = (int)(end - line);
        at += line_length + 1;
        if (line_length > 0 && line[0] == '#')
            continue;
        size_t got = 0;
        const char *stop = nullptr;
        // For a 32-byte key the line must have 64 characters, so an empty line fails too, and
        // `found` refuses a second key line. key may be filled even when the result is -1, so it
        // counts only after 0.
        if (found || line_length != 2 * size ||
            sodium_hex2bin(key, (size_t)size, line, (size_t)line_length, nullptr, &got, &stop) !=
                0 ||
            got != (size_t)size || stop != end)
            return -1;
        found = 1;
    }
    return found ? 0 : -1;
}

int read_key(const char *path, unsigned char *key, int size, bool secret) {
    if (league_crypto_start() != 0)
        return LEAGUE_KEY_FAILED;
    // O_NOFOLLOW makes a symlink as the last part of the path fail, and O_NONBLOCK keeps the open
    // from waiting on a FIFO, which the S_ISREG test then refuses.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LEAGUE_KEY_MISSING : LEAGUE_KEY_FAILED;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return LEAGUE_KEY_BAD;
    }
    if (secret && (status.st_mode & 077) != 0) {
        close(fd);
        return LEAGUE_KEY_EXPOSED;
    }
    // The extra byte tells a file of exactly KEY_FILE_LIMIT bytes from a longer one, which is
    // refused rather than cut.
    unsigned char text[KEY_FILE_LIMIT + 1];
    int length = fd_read_full(fd, text, (int)sizeof text);
    close(fd);
    int rc = LEAGUE_KEY_FAILED;
    if (length >= 0)
        rc = length <= KEY_FILE_LIMIT && parse_key((const char *)text, length, key, size) == 0
                 ? LEAGUE_KEY_OK
                 : LEAGUE_KEY_BAD;
    sodium_memzero(text, sizeof text);
    return rc;
}

}   // namespace

int league_crypto_start() {
    static int started = 0;
    // sodium_init gives 0 at first, 1 when already done and -1 on failure; a failure leaves
    // started at 0, so the next call tries again.
    if (!started)
        started = sodium_init() >= 0 ? 1 : 0;
    return started ? 0 : -1;
}

int league_make_keys(LeaguePublicKey *public_key, LeagueSecretKey *secret_key) {
    if (league_crypto_start() != 0 ||
        crypto_sign_keypair(public_key->bytes, secret_key->bytes) != 0)
        return LEAGUE_KEY_FAILED;
    return LEAGUE_KEY_OK;
}

void league_public_half(const LeagueSecretKey *secret_key, LeaguePublicKey *public_key) {
    crypto_sign_ed25519_sk_to_pk(public_key->bytes, secret_key->bytes);
}

void league_key_id(const LeaguePublicKey *public_key, unsigned char id[LEAGUE_KEY_ID_SIZE]) {
    unsigned char hash[crypto_generichash_BYTES];
    // Hashes to the default length and keeps the first 8 bytes. Asking for an 8-byte hash would
    // give other ids, since BLAKE2b mixes the output length in.
    crypto_generichash(hash, sizeof hash, public_key->bytes, LEAGUE_PUBLIC_KEY_SIZE, nullptr, 0);
    memcpy(id, hash, LEAGUE_KEY_ID_SIZE);
}

int league_sign_file(unsigned char *bytes, size_t size, const LeagueSecretKey *key) {
    if (size < (size_t)LEAGUE_TRAILER_SIZE || league_crypto_start() != 0)
        return -1;
    LeaguePublicKey signer;
    league_public_half(key, &signer);
    // Everything but the 64-byte signature. For 172 bytes this is 108: the id fills 100 to 107,
    // the signature 108 to 171. The id goes in first because the signature covers it.
    const size_t signed_size = size - (LEAGUE_TRAILER_SIZE - LEAGUE_KEY_ID_SIZE);
    league_key_id(&signer, bytes + signed_size - LEAGUE_KEY_ID_SIZE);
    return crypto_sign_detached(bytes + signed_size, nullptr, bytes, signed_size, key->bytes) == 0
               ? 0
               : -1;
}

int league_file_signed_by(const unsigned char *bytes, size_t size, const LeaguePublicKey *key) {
    // A shorter buffer would make the unsigned subtraction below wrap round to a huge size.
    if (size < (size_t)LEAGUE_TRAILER_SIZE)
        return 0;
    const size_t signed_size = size - (LEAGUE_TRAILER_SIZE - LEAGUE_KEY_ID_SIZE);
    unsigned char expected_id[LEAGUE_KEY_ID_SIZE];
    league_key_id(key, expected_id);
    return memcmp(bytes + signed_size - LEAGUE_KEY_ID_SIZE, expected_id, LEAGUE_KEY_ID_SIZE) == 0 &&
           crypto_sign_verify_detached(bytes + signed_size, bytes, signed_size, key->bytes) == 0;
}

void league_key_id_text(const LeaguePublicKey *public_key, char text[2 * LEAGUE_KEY_ID_SIZE + 1]) {
    unsigned char id[LEAGUE_KEY_ID_SIZE];
    league_key_id(public_key, id);
    sodium_bin2hex(text, 2 * LEAGUE_KEY_ID_SIZE + 1, id, LEAGUE_KEY_ID_SIZE);
}

void league_forget_secret_key(LeagueSecretKey *secret_key) {
    sodium_memzero(secret_key->bytes, sizeof secret_key->bytes);
}

int league_write_public_key(const char *path, const LeaguePublicKey *key, const char *comment) {
    return write_key(path, key->bytes, LEAGUE_PUBLIC_KEY_SIZE, comment, 0644);
}

int league_write_secret_key(const char *path, const LeagueSecretKey *key, const char *comment) {
    return write_key(path, key->bytes, LEAGUE_SECRET_KEY_SIZE, comment, 0600);
}

int league_read_public_key(const char *path, LeaguePublicKey *key) {
    return read_key(path, key->bytes, LEAGUE_PUBLIC_KEY_SIZE, false);
}

int league_read_secret_key(const char *path, LeagueSecretKey *key) {
    int rc = read_key(path, key->bytes, LEAGUE_SECRET_KEY_SIZE, true);
    if (rc != LEAGUE_KEY_OK)
        return rc;
    // The seed's own public key must be the public half stored beside it.
    unsigned char seed_public[crypto_sign_PUBLICKEYBYTES], seed_secret[crypto_sign_SECRETKEYBYTES];
    // Rebuilds all 64 bytes from the seed, the first 32 of key, so only the stored public half can
    // differ. Signing hashes that half in, so a wrong one would give signatures that do not
    // verify.
    crypto_sign_seed_keypair(seed_public, seed_secret, key->bytes);
    bool whole = sodium_memcmp(seed_secret, key->bytes, crypto_sign_SECRETKEYBYTES) == 0;
    sodium_memzero(seed_secret, sizeof seed_secret);
    if (!whole) {
        league_forget_secret_key(key);
        return LEAGUE_KEY_BAD;
    }
    return LEAGUE_KEY_OK;
}
