/*
 * Opens, checks and reads market.dat, and decodes it only once all 7958 bytes are in, so a short
 * read leaves *image as it was though bytes may be partly filled.
 */
#include "common/market_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fd_io.h"
#include "common/market_file.h"

int market_store_read(unsigned char *bytes, Market *image) {
    int fd;
    do {
        // O_NONBLOCK lets the open of a FIFO without a writer return at once, and S_ISREG then
        // turns it away.
        fd = open("market.dat", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? MARKET_STORE_MISSING : MARKET_STORE_SHORT;
    struct stat status;
    int rc = MARKET_STORE_SHORT;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        fd_read_full(fd, bytes, MARKET_FILE_SIZE) == MARKET_FILE_SIZE) {
        market_decode(bytes, image);
        rc = MARKET_STORE_OK;
    }
    close(fd);
    return rc;
}
