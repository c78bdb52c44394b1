// The timectl program: banner, arguments, the two files, and the one message of a failure.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/records.h"
#include "common/time_controls_file.h"
#include "common/version.h"
#include "timectl/compile.h"

namespace {

void program_banner() {
    fputs("\r\n\n\n\n\n\n\n\n\n\n", stdout);
    fputs("         Z O V A Z O D   D O O R W A R E   -   T I M E   C O N T R O L S\r\n", stdout);
    fputs("\r\n", stdout);
    fputs("\r\n", stdout);
    fputs("            Time-controls compiler of The Vantrelium Stock Exchange\r\n", stdout);
    fputs("         Compiles a time-controls source into the game's market.tim file\r\n", stdout);
    fputs("\r\n\n\n\n\n\n\n\n\n", stdout);
}

void program_compile_message(int rc, int line) {
    switch (rc) {
    case COMPILE_TOO_FEW:
        printf("Fatal error - Too few parms in line %d\r\n", line);
        break;
    case COMPILE_TOO_MANY:
        printf("Fatal error - Too many parms in line %d\r\n", line);
        break;
    case COMPILE_TOO_MANY_TIMES:
        printf("Fatal error - Too many :TIME definition on line %d\r\n", line);
        break;
    case COMPILE_UNDEFINED:
        printf("Fatal error - Undifined control in line %d\r\n", line);
        break;
    default:
        // The source could not be read to its end (a directory, an I/O error): compiling
        // what arrived would silently drop the rest of the sysop's controls.
        fputs("Fatal error - Can't locate source file\r\n", stdout);
        break;
    }
}

// timectl --help and timectl --version, the only command lines of their own: any other
// line (also with more arguments) is a compile as it always was.
int program_info(int argc, char **argv) {
    if (argc != 2)
        return -1;
    if (strcmp(argv[1], "--help") == 0) {
        fputs("Usage: timectl SOURCE DESTINATION\n"
              "Compiles the time controls written in SOURCE (start from timectl.src) into the\n"
              "record DESTINATION, the game directory's market.tim, which market reads at the\n"
              "start of every remote session.\n"
              "\n"
              "  --help     show this help and exit\n"
              "  --version  show the version and exit\n"
              "\n"
              "Exit status: 0 after a complete write; 1 after an error, which leaves DESTINATION\n"
              "empty (an empty market.tim refuses every remote caller until it is compiled\n"
              "again).\n",
              stdout);
        return 0;
    }
    if (strcmp(argv[1], "--version") == 0) {
        printf("timectl (The Vantrelium Stock Exchange) %s\n", VTX_VERSION);
        return 0;
    }
    return -1;
}

// The destination, created (or truncated) for writing. A new file gets mode 0600 whatever
// the umask, like every other file of the game: market.tim is the board's access policy.
FILE *program_create_destination(const char *path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    FILE *stream = fdopen(fd, "wb");
    if (!stream)
        close(fd);
    return stream;
}

// 1 when path names the file the open source is (a hard or symbolic link included).
int program_same_file(FILE *source, const char *path) {
    struct stat opened, named;
    return fstat(fileno(source), &opened) == 0 && stat(path, &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}   // namespace

int timectl_main(int argc, char **argv) {
    int info = program_info(argc, argv);
    if (info >= 0)
        return info;
    // Past a file-size limit a write fails and is reported like any bad write, instead of
    // the signal ending the program with a cut-off market.tim and no word of why.
    signal(SIGXFSZ, SIG_IGN);
    program_banner();
    Compiler compiler;
    compiler_begin(&compiler);
    if (argc != 3) {
        fputs("Fatal error - Illegal number of parameters\r\n", stdout);
        return 1;
    }
    FILE *source = fopen(argv[1], "r");
    if (!source) {
        fputs("Fatal error - Can't locate source file\r\n", stdout);
        return 1;
    }
    // Created before the source is read: after any error an empty market.tim stays behind,
    // which the game takes for a damaged file and refuses every remote caller until the
    // sysop mends the source. Access controls fail closed. Never the source itself, under
    // any name: emptying it would lose the sysop's controls.
    FILE *destination = program_same_file(source, argv[2]) ? nullptr
                                                           : program_create_destination(argv[2]);
    if (!destination) {
        fputs("Fatal error - Can't create destination file\r\n", stdout);
        fclose(source);
        return 1;
    }
    int status = 0;
    int rc = compile_source(source, &compiler);
    if (rc != COMPILE_OK) {
        program_compile_message(rc, compiler.line);
        status = 1;
    } else if (write_time_controls(fileno(destination), &compiler.controls) !=
               TIME_CONTROLS_FILE_SIZE) {
        fputs("Fatal error - Bad write to destination file\r\n", stdout);
        status = 1;
    }
    fclose(source);
    // The record went straight to the descriptor; a failing close still means it may not
    // have reached the file whole.
    if (fclose(destination) != 0 && status == 0) {
        fputs("Fatal error - Bad write to destination file\r\n", stdout);
        status = 1;
    }
    return status;
}
