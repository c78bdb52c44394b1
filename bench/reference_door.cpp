// The reference the limit benchmark compares the game with: a door that does nothing but
// what no game can do without. Started as a board starts the game (NODE DIR HANDLE, in the
// game directory), it talks over the inherited socket with plain read() and write() and
// shows the prompts the game's caller passes on his way, so that the caller (the
// benchmark) waits for the same texts and types the same keys:
//
//   at the start     reads the drop file whole; the sign-on prompt
//   after its Enter  reads market.cfg, market.dat, market.plr and the title screen whole
//                    (with VTX_REFERENCE_NEW_DAY=1 instead: market.dat and market.plr read
//                    whole, written to temporary files, each flushed to disk, renamed over
//                    the originals, the directory flushed); the title prompt
//   after its Enter  the price changes' prompt
//   after its Enter  the main screen's "Current cash: "
//   the menu's Enter "Sure you want to quit (Y/[N]): "
//   after Y Enter    reads market.plr whole; "Press [ENTER] to exit..."
//   after its Enter  exits 0
//
// Nothing in it is the game's own code: it is compiled alone, with the C library only.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

unsigned char buffer[1 << 16];

void say(int fd, const char *text) {
    size_t length = strlen(text);
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0)
            exit(2);
        text += n;
        length -= (size_t)n;
    }
}

// Reads until a line ends (a CR); the socket's bytes before it are the caller's keys.
void await_enter(int fd) {
    for (;;) {
        unsigned char key[64];
        ssize_t n = read(fd, key, sizeof key);
        if (n <= 0)
            exit(3);
        if (memchr(key, '\r', (size_t)n) != nullptr)
            return;
    }
}

// Reads the file whole; with `to` >= 0 writes every byte there too.
void read_whole(const char *path, int to) {
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (to >= 0 && write(to, buffer, (size_t)n) != n)
            exit(4);
    }
    close(fd);
}

// The same bytes made anew: a temporary copy flushed to disk.
void copy_to_temporary(const char *path, const char *temporary) {
    int to = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (to < 0)
        exit(5);
    read_whole(path, to);
    if (fsync(to) != 0 || close(to) != 0)
        exit(5);
}

}   // namespace

int main(int argc, char **argv) {
    if (argc < 4)
        return 1;
    int fd = atoi(argv[3]);
    char drop[4096];
    snprintf(drop, sizeof drop, "%s/DOOR32.SYS", argv[2]);
    read_whole(drop, -1);

    say(fd, "\r\n\nReference door\r\nPress [ENTER] to continue...");
    await_enter(fd);
    const char *new_day = getenv("VTX_REFERENCE_NEW_DAY");
    if (new_day != nullptr && strcmp(new_day, "1") == 0) {
        copy_to_temporary("market.dat", "market.dat.ref");
        copy_to_temporary("market.plr", "market.plr.ref");
        if (rename("market.dat.ref", "market.dat") != 0 ||
            rename("market.plr.ref", "market.plr") != 0)
            return 5;
        int dir = open(".", O_RDONLY | O_DIRECTORY);
        if (dir < 0 || fsync(dir) != 0)
            return 5;
        close(dir);
        read_whole("market.cfg", -1);
    } else {
        read_whole("market.cfg", -1);
        read_whole("market.dat", -1);
        read_whole("market.plr", -1);
    }
    read_whole("market.ttc", -1);
    say(fd, "\x1b[2JTITLE\r\nPress [ENTER] to continue...");
    await_enter(fd);
    say(fd, "\x1b[2JPRICE CHANGES\r\nPress [ENTER] to continue...");
    await_enter(fd);
    say(fd, "\x1b[2JMAIN COMMAND MENU\r\n\x1b[24;1H  Current cash: $2000");
    await_enter(fd);
    say(fd, "\x1b[24;1HSure you want to quit (Y/[N]): ");
    await_enter(fd);
    read_whole("market.plr", -1);
    say(fd, "\x1b[2J\r\nPress [ENTER] to exit...");
    await_enter(fd);
    return 0;
}
