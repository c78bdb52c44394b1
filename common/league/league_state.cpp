/*
 * Converts the record of the last applied league day between a struct and its fixed byte image,
 * and reads that image from disk. Encoding and decoding repeat the same offsets by hand, so a
 * change of layout must be made in both. A file read goes through the same decoder, so a caller
 * gets a state only from a record that passed its checks.
 */
#include "common/league/league_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"
#include "common/le_bytes.h"

const char LEAGUE_STATE_PATH[] = "market.lgd";

static const unsigned char MAGIC[8] = {'V', 'T', 'X', 'L', 'G', 'S', 'T', 0x1a};

void league_state_of_day(const LeagueDay *day, const unsigned char key_id[LEAGUE_KEY_ID_SIZE],
                         LeagueState *state) {
    // Clears the struct's padding as well as its fields, so no stray memory is left in it.
    std::memset(state, 0, sizeof *state);
    std::memcpy(state->league, day->league, LEAGUE_NAME_SIZE);
    state->season = day->season;
    state->day = day->day;
    state->sequence = day->sequence;
    std::memcpy(state->date, day->date, DATE_SIZE);
    std::memcpy(state->key_id, key_id, LEAGUE_KEY_ID_SIZE);
}

void league_state_encode(const LeagueState *state, unsigned char bytes[LEAGUE_STATE_SIZE]) {
    std::memset(bytes, 0, LEAGUE_STATE_SIZE);
    std::memcpy(bytes, MAGIC, sizeof MAGIC);
    put_le16(bytes + 8, LEAGUE_STATE_VERSION);
    std::memcpy(bytes + 10, state->league, LEAGUE_NAME_SIZE);
    put_le32(bytes + 42, state->season);
    put_le32(bytes + 46, state->day);
    put_le64(bytes + 50, state->sequence);
    std::memcpy(bytes + 58, state->date, DATE_SIZE);
    std::memcpy(bytes + 70, state->key_id, LEAGUE_KEY_ID_SIZE);
}

int league_state_decode(const unsigned char *bytes, int64_t size, LeagueState *state) {
    // The size is tested first, so a short buffer is never read past its end.
    if (size != LEAGUE_STATE_SIZE || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0 ||
        get_le16(bytes + 8) != LEAGUE_STATE_VERSION)
        return LEAGUE_STATE_BAD;
    // Decoded into a local and copied out only when sound: a refused record leaves *state as it
    // was.
    LeagueState got;
    std::memset(&got, 0, sizeof got);
    std::memcpy(got.league, bytes + 10, LEAGUE_NAME_SIZE);
    got.season = get_le32(bytes + 42);
    got.day = get_le32(bytes + 46);
    got.sequence = get_le64(bytes + 50);
    std::memcpy(got.date, bytes + 58, DATE_SIZE);
    std::memcpy(got.key_id, bytes + 70, LEAGUE_KEY_ID_SIZE);
    // The numbers are signed, so a set top bit reads as negative and is refused here along with
    // zero.
    if (!league_name_field_sound(got.league) || got.season < 1 || got.day < 1 || got.sequence < 1 ||
        !league_date_sound(got.date))
        return LEAGUE_STATE_BAD;
    *state = got;
    return LEAGUE_STATE_OK;
}

int league_state_read(LeagueState *state, unsigned char bytes[LEAGUE_STATE_SIZE]) {
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. O_NOFOLLOW makes a
        // symbolic link fail with an error other than ENOENT, so it counts as bad rather than as
        // no state.
        fd = open(LEAGUE_STATE_PATH, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? LEAGUE_STATE_NONE : LEAGUE_STATE_BAD;
    struct stat status;
    int rc = LEAGUE_STATE_BAD;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == LEAGUE_STATE_SIZE &&
        fd_read_full(fd, bytes, LEAGUE_STATE_SIZE) == LEAGUE_STATE_SIZE)
        rc = league_state_decode(bytes, status.st_size, state);
    close(fd);
    return rc;
}
