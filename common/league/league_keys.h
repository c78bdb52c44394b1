// The league's Ed25519 keys: making a pair, and the key files that hold them.
//
// Both files are text: a comment line ("# " and what the key is), then the key as one line of
// lower-case hex (64 digits for a public key, 128 for a secret key). A secret key file is
// made 0600 and refused when its group or others may read or write it. A key file is written
// under a temporary name starting with '.' in the same folder, flushed to disk and renamed to
// its name only when that name is free, so it is never replaced and never seen half written.
#pragma once

#include <cstddef>

constexpr int LEAGUE_PUBLIC_KEY_SIZE = 32;
constexpr int LEAGUE_SECRET_KEY_SIZE = 64;   // the 32-byte seed, then the public key
constexpr int LEAGUE_KEY_ID_SIZE = 8;

struct LeaguePublicKey {
    unsigned char bytes[LEAGUE_PUBLIC_KEY_SIZE];
};

// Wipe it with league_forget_secret_key when done.
struct LeagueSecretKey {
    unsigned char bytes[LEAGUE_SECRET_KEY_SIZE];
};

enum LeagueKeyResult {
    LEAGUE_KEY_OK = 0,
    LEAGUE_KEY_FAILED = -1,    // the crypto library did not start, or a read or write failed
    LEAGUE_KEY_EXISTS = -2,    // write: a file of that name is already there
    LEAGUE_KEY_MISSING = -3,   // read: no such file
    LEAGUE_KEY_BAD = -4,       // read: not a key file of this kind, or a secret key whose
                               // halves do not belong together
    LEAGUE_KEY_EXPOSED = -5,   // read: a secret key file its group or others may use
};

// Starts the crypto library once per process; 0, or -1 when it cannot start. Every other
// function here and in league_day.h calls it.
int league_crypto_start();

// A fresh key pair from the system's random source. LEAGUE_KEY_OK or LEAGUE_KEY_FAILED.
int league_make_keys(LeaguePublicKey *public_key, LeagueSecretKey *secret_key);

// The public half of a secret key.
void league_public_half(const LeagueSecretKey *secret_key, LeaguePublicKey *public_key);

// The key's short name: the first 8 bytes of its BLAKE2b hash, carried in every signed file
// so a file signed by another key is told apart before its signature is checked.
void league_key_id(const LeaguePublicKey *public_key, unsigned char id[LEAGUE_KEY_ID_SIZE]);

// Every signed league file ends alike: the signer's key id, then an Ed25519 signature of every
// byte before the signature (the key id among them). `size` is the whole file's.
constexpr int LEAGUE_TRAILER_SIZE = LEAGUE_KEY_ID_SIZE + 64;

// Writes the trailer into the last LEAGUE_TRAILER_SIZE bytes. 0, or -1 when the crypto
// library did not start or signing failed.
int league_sign_file(unsigned char *bytes, size_t size, const LeagueSecretKey *key);

// 1 when the trailer names `key` and its signature holds; else 0. The crypto library must
// have started (league_crypto_start).
int league_file_signed_by(const unsigned char *bytes, size_t size, const LeaguePublicKey *key);

// The id as 16 lower-case hex digits and a NUL.
void league_key_id_text(const LeaguePublicKey *public_key, char text[2 * LEAGUE_KEY_ID_SIZE + 1]);

// Overwrites the key in memory.
void league_forget_secret_key(LeagueSecretKey *secret_key);

// Writes a key file; `comment` (one line, no line end) follows "# " on the first line.
// LEAGUE_KEY_OK, LEAGUE_KEY_EXISTS (nothing written) or LEAGUE_KEY_FAILED (nothing left).
int league_write_public_key(const char *path, const LeaguePublicKey *key, const char *comment);
int league_write_secret_key(const char *path, const LeagueSecretKey *key, const char *comment);

// Reads a key file: any number of lines starting with '#', and one line of hex of the
// key's length. LEAGUE_KEY_OK or one of the read results above.
int league_read_public_key(const char *path, LeaguePublicKey *key);
int league_read_secret_key(const char *path, LeagueSecretKey *key);
