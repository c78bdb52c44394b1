// The command line: options, the door log's first lines, the game directory.
#include "door/charset.h"
#include "market/session/options.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/game_files.h"
#include "common/version.h"
#include "door/opendoor.h"
#include "doorlog/door_log.h"
#include "market/session/startup.h"
#include "market/terminal/plain_output.h"

// The string fields point into argv and are not copies. market_player_name and log_door_started
// read this after market_command_line has filled it, so neither gives a meaningful answer before
// that.
MarketOptions market_options;

enum OptionName {
    OPT_HELP,
    OPT_VERSION,
    OPT_GAME_DIR,
    OPT_CHARSET,
    OPT_ALIAS,
    OPT_IDLE,
    OPT_LOG,
    OPT_PLAIN,
};

// takes_value makes parse_market_options look for a value after "=" or in the next argument; with
// 0, a "=" is refused.
struct OptionEntry {
    const char *name;
    int         id;
    int         takes_value;
};

namespace {

// No two names share a first letter, so "--g" is enough for "--game-dir". An entry that begins
// like another one makes the shared beginning ambiguous, and options_find then refuses it.
const OptionEntry OPTION_TABLE[] = {
    {"help", OPT_HELP, 0},       {"version", OPT_VERSION, 0}, {"game-dir", OPT_GAME_DIR, 1},
    {"charset", OPT_CHARSET, 1}, {"alias", OPT_ALIAS, 0},     {"idle", OPT_IDLE, 1},
    {"log", OPT_LOG, 1},         {"plain", OPT_PLAIN, 0},
};
const int OPTION_COUNT = (int)(sizeof OPTION_TABLE / sizeof OPTION_TABLE[0]);

// The attribute lets the compiler check the arguments from the third on against the format in the
// second.
int options_refuse(MarketOptions *options, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Returns OPTIONS_REFUSED, so a caller can set the text and give up in one return statement. A
// message longer than 255 characters is cut.
int options_refuse(MarketOptions *options, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(options->error, sizeof options->error, format, args);
    va_end(args);
    return OPTIONS_REFUSED;
}

// The option whose name is `name` (length bytes), or whose name only it begins; nullptr
// when none or more than one begin with it.
const OptionEntry *options_find(const char *name, size_t length) {
    const OptionEntry *found = nullptr;
    int matches = 0;
    for (int i = 0; i < OPTION_COUNT; i++) {
        // Only the typed bytes count, so "ver" matches "version". The text at name may run on
        // after them, as in "idle=30" with length 4.
        if (std::strncmp(OPTION_TABLE[i].name, name, length) != 0)
            continue;
        // A full name wins at once, even if it were also the beginning of a longer one.
        if (OPTION_TABLE[i].name[length] == '\0')
            return &OPTION_TABLE[i];
        found = &OPTION_TABLE[i];
        matches++;
    }
    // An empty name, as in "--=x", begins all the entries, so it counts as ambiguous and finds
    // nothing.
    return matches == 1 ? found : nullptr;
}

// 1 when the argument is an option: "--x", or "-x" where x is not a digit ("-1" is a handle).
int options_is_option(const char *arg) {
    // A lone "-" is positional. "--" passes as an option here, which is how the parse loop gets to
    // see it as the end marker.
    return arg[0] == '-' && arg[1] != '\0' && !(arg[1] >= '0' && arg[1] <= '9');
}

// Stores one option; value is "" for those that take none. An option given twice keeps its last
// value.
int options_set(MarketOptions *options, const OptionEntry *entry, const char *value) {
    switch (entry->id) {
    case OPT_HELP:     options->help = 1; break;
    case OPT_VERSION:  options->version = 1; break;
    case OPT_ALIAS:    options->alias = 1; break;
    case OPT_PLAIN:
        options->plain = 1;
        break;
    case OPT_GAME_DIR:
        // "--game-dir=" gets here with an empty value; a value missing altogether is refused in
        // parse_market_options.
        if (value[0] == '\0')
            return options_refuse(options, "--game-dir needs a directory");
        options->game_dir = value;
        break;
    case OPT_LOG:
        if (value[0] == '\0')
            return options_refuse(options, "--log needs a file name");
        options->log_path = value;
        break;
    case OPT_CHARSET:
        // Unlike option names, the values must be written out in full and in lower case: "utf" and
        // "UTF8" are refused.
        if (std::strcmp(value, "cp437") == 0)
            options->charset = MARKET_CHARSET_CP437;
        else if (std::strcmp(value, "utf8") == 0)
            options->charset = MARKET_CHARSET_UTF8;
        else if (std::strcmp(value, "auto") == 0)
            options->charset = MARKET_CHARSET_AUTO;
        else
            return options_refuse(options, "--charset takes cp437, utf8 or auto, not '%s'", value);
        break;
    case OPT_IDLE: {
        char *end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an older error would
        // look like a bad number.
        errno = 0;
        long seconds = std::strtol(value, &end, 10);
        // strtol alone would accept " 5" and "+5" and read an empty value as 0; the
        // first-character test refuses them. *end catches a tail, as in "20x". The upper limit
        // also makes the cast to int below lossless.
        if (value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 || seconds < 0 ||
            seconds > MARKET_IDLE_MAX)
            return options_refuse(options, "--idle takes whole seconds from 0 to %d, not '%s'",
                                  MARKET_IDLE_MAX, value);
        options->idle_seconds = (int)seconds;
        break;
    }
    default:
        break;
    }
    return OPTIONS_OK;
}

}   // namespace

int parse_market_options(int argc, char **argv, MarketOptions *options) {
    std::memset(options, 0, sizeof *options);
    // These two cannot stay at the zero of the memset: charset 0 is MARKET_CHARSET_CP437, and idle
    // 0 means no limit.
    options->charset = MARKET_CHARSET_DEFAULT;
    options->idle_seconds = MARKET_IDLE_DEFAULT;
    int only_positional = 0;
    for (int i = 1; i < argc; i++) {
        char *arg = argv[i];
        if (only_positional || !options_is_option(arg)) {
            // The count goes on past the array: five arguments give positional_count 5 with three
            // stored. Code that walks positional must limit the count first.
            if (options->positional_count < MARKET_POSITIONAL_MAX)
                options->positional[options->positional_count] = arg;
            options->positional_count++;
            continue;
        }
        // Only the first "--" is taken as the marker; a second one is already positional.
        if (std::strcmp(arg, "--") == 0) {
            only_positional = 1;
            continue;
        }
        // There are no short forms, so "-h" is refused.
        if (arg[1] != '-')
            return options_refuse(options, "unknown option '%s'", arg);
        const char *name = arg + 2;
        const char *equals = std::strchr(name, '=');
        // For "--idle=30" the name is the 4 bytes before "=", and the value below is "30".
        size_t length = equals ? (size_t)(equals - name) : std::strlen(name);
        const OptionEntry *entry = options_find(name, length);
        if (entry == nullptr)
            return options_refuse(options, "unknown option '--%.*s'", (int)length, name);
        const char *value = "";
        if (entry->takes_value) {
            if (equals) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like: in "--idle -5" the "-5"
                // becomes the value, and options_set refuses it.
                value = argv[++i];
            } else {
                return options_refuse(options, "--%s needs a value", entry->name);
            }
        } else if (equals) {
            return options_refuse(options, "--%s takes no value", entry->name);
        }
        // options_set has already written the error text.
        if (options_set(options, entry, value) != OPTIONS_OK)
            return OPTIONS_REFUSED;
    }
    return OPTIONS_OK;
}

// The default of 200 seconds is written out in the text, so a new MARKET_IDLE_DEFAULT needs a
// change here as well.
void print_market_usage(FILE *out) {
    std::fputs(
        "Usage: market [OPTION]... [NODE DROPFILE-DIR [HANDLE]]\n"
        "The Vantrelium Stock Exchange, a stock-market door game.\n"
        "\n"
        "A board starts it with NODE (the node number), DROPFILE-DIR (the directory of its\n"
        "DOOR32.SYS, DOOR.SYS or DORINFOn.DEF, or that file) and, for a socket door, HANDLE\n"
        "(the number of the caller's socket). Without them the sysop plays at this console.\n"
        "\n"
        "  --game-dir DIR     change to the game directory DIR first (default: stay in the\n"
        "                     working directory)\n"
        "  --charset SET      the connection's character set: cp437, utf8 or auto\n"
        "  --alias            play under the drop file's alias (DOOR32.SYS line 7, DOOR.SYS\n"
        "                     line 36) instead of the real name\n"
        "  --idle SECONDS     end a session after SECONDS without a key (default 200; 0: never)\n"
        "  --plain            plain text for screen readers: no colour, no line characters,\n"
        "                     no cursor moves; tables, menus and graphs as lines of words\n"
        "  --log FILE         the door log (default: market.log in the game directory)\n"
        "  --help             show this help and exit\n"
        "  --version          show the version and exit\n"
        "\n"
        "Exit status: 0 after a played session, 1 after a refusal or an error.\n",
        out);
}

void print_market_version(FILE *out) {
    std::fprintf(out, "market (The Vantrelium Stock Exchange) %s\n", VTX_VERSION);
}

namespace {

const char *charset_name(int charset) {
    switch (charset) {
    case MARKET_CHARSET_CP437: return "cp437 (--charset)";
    case MARKET_CHARSET_UTF8:  return "utf8 (--charset)";
    case MARKET_CHARSET_AUTO:  return "auto (--charset)";
    default:                   return "default (code page 437, or UTF-8 at a UTF-8 console)";
    }
}

}   // namespace

int market_command_line(int argc, char **argv, char *args[MARKET_POSITIONAL_MAX + 1]) {
    MarketOptions *o = &market_options;
    int rc = parse_market_options(argc, argv, o);
    // Help waits for the whole line to parse, so "--help --bogus" is refused.
    if (rc == OPTIONS_OK && o->help) {
        print_market_usage(stdout);
        std::exit(0);
    }
    if (rc == OPTIONS_OK && o->version) {
        print_market_version(stdout);
        std::exit(0);
    }
    // Chosen before the chdir, so a directory that cannot be entered gets no hint about options.
    const char *hint = rc != OPTIONS_OK ? " (market --help lists the options)" : "";
    int entered = 1;
    // Tried even after a refused parse, because the refusal is logged in the game directory. The
    // first refusal keeps its text: this failure is reported only when the parse went well.
    if (o->game_dir != nullptr && chdir(o->game_dir) != 0) {
        entered = 0;
        if (rc == OPTIONS_OK)
            rc = options_refuse(o, "cannot change to the game directory '%s': %s", o->game_dir,
                                std::strerror(errno));
    }
    int node = o->positional_count > 0 ? parse_node_number(o->positional[0]) : 0;
    if (rc != OPTIONS_OK) {
        std::fprintf(stderr, "market: %s%s\n", o->error, hint);
        // The door log lives in the game directory; when that could not be entered, only a
        // log named by --log gets the line.
        if (o->log_path != nullptr || entered) {
            door_log_open(o->log_path, node, game_file_refused_for_log);
            door_log("refused the command line: %s", o->error);
        }
        std::exit(1);
    }

    // Comes after the chdir, since the default log belongs in the game directory.
    door_log_open(o->log_path, node, game_file_refused_for_log);
    od_control.inactivity_seconds = o->idle_seconds;
    if (o->charset != MARKET_CHARSET_DEFAULT)
        door_set_charset(o->charset);
    char here[1024];
    // getcwd fails when the path does not fit, for example; the log lines below then show ".".
    if (getcwd(here, sizeof here) == nullptr)
        std::snprintf(here, sizeof here, "%s", ".");
    char given[512] = "";
    size_t used = 0;
    // positional_count may exceed the array, so every loop below uses this limited count.
    int count = o->positional_count < MARKET_POSITIONAL_MAX ? o->positional_count
                                                            : MARKET_POSITIONAL_MAX;
    // snprintf returns the length it wanted to write, so used can pass the buffer size. A first
    // argument of 600 characters makes it 601; the loop test then stops before the remaining size
    // would wrap round.
    for (int i = 0; i < count && used < sizeof given; i++)
        used += (size_t)std::snprintf(given + used, sizeof given - used, " %s", o->positional[i]);
    if (count == 0)
        door_log("start: market %s, the sysop at the console, game directory %s", VTX_VERSION,
                 here);
    else
        door_log("start: market %s, a board's caller (arguments:%s), game directory %s",
                 VTX_VERSION, given, here);
    door_log("settings: inactivity limit %d seconds%s, character set %s, player name: %s",
             o->idle_seconds, o->idle_seconds == 0 ? " (none)" : "", charset_name(o->charset),
             o->alias ? "the alias (--alias)" : "the real name");
    if (o->plain) {
        set_plain_output(1);
        door_log("settings: plain text for screen readers (--plain)");
    }
    // A relative path, so it looks in the directory entered above. It only logs; no file is
    // created here.
    if (access("market.dat", F_OK) != 0)
        door_log("no market.dat in %s yet: this session starts a new market here", here);

    // The pointers are those of argv, not copies. No nullptr ends the list, so the caller must go
    // by the returned count, which is 1 to 4.
    args[0] = argv[0];
    for (int i = 0; i < count; i++)
        args[i + 1] = o->positional[i];
    return count + 1;
}

const char *market_player_name() {
    // An empty alias falls back to the real name, so --alias does not leave the player nameless.
    if (market_options.alias && od_control.user_handle[0] != '\0')
        return od_control.user_handle;
    return od_control.user_name;
}

void log_door_started() {
    door_log("character set: %s (%s)",
             door_charset_in_use() == DOOR_CHARSET_UTF8 ? "UTF-8" : "code page 437",
             door_charset_reason());
    const char *why = "the drop file's name";
    // The alias cases repeat the test in market_player_name, and a change to one needs the same
    // change in the other. The console comes first because no drop file is involved there.
    if (od_control.remote == 0)
        why = "the console account";
    else if (market_options.alias && od_control.user_handle[0] != '\0')
        why = "the drop file's alias, --alias";
    else if (market_options.alias)
        why = "the drop file's name: it gives no alias";
    door_log("player name: \"%s\" (%s)", market_player_name(), why);
}
