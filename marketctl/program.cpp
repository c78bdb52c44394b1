// The marketctl program: the arguments, the help texts, and the subcommand.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/league/league_day.h"
#include "common/league/league_day_name.h"
#include "marketctl/commands.h"
#include "marketctl/league_roster.h"

namespace {

// Printed on standard output when help is asked for; a wrong command line gets only a pointer to
// it on standard error. A new command needs its line here, an entry in HELP and one in the table
// at the end of marketctl_main.
const char USAGE[] =
    "Usage: marketctl [--dir DIR] COMMAND [OPTIONS]\n"
    "The sysop's tool for the data files of The Vantrelium Stock Exchange (market.dat,\n"
    "market.plr). It takes the same locks as the game, so it is safe while callers play.\n"
    "\n"
    "Commands:\n"
    "  check                 check both files; exit status 1 when problems are found\n"
    "  repair [--balance]    mend what check finds that has one sound answer\n"
    "  players               list the players\n"
    "  top [N]               the N richest players (10), ranked as the bulletin ranks them\n"
    "  reset [--players] [--market]\n"
    "                        a new season (both when neither is given), refused while a\n"
    "                        session runs\n"
    "  backup DIR            a consistent copy of the data files into DIR\n"
    "  scoreboard DIR [--initials]\n"
    "                        the top ten and the market as a web page and JSON into DIR\n"
    "  league keygen NAME    a league key pair: NAME.key (secret) and NAME.pub\n"
    "  league init NAME --key SECRET-KEY [--season N]\n"
    "                        a coordinator's folder for a new league\n"
    "  league add TAG PUBLIC-KEY OUTBOX\n"
    "                        a board of the league, and the folder its files go to\n"
    "  league publish [--date DATE] [--new-season]\n"
    "                        the coordinator's next league day, into every outbox\n"
    "  league intake         take the boards' activity files from the coordinator's inbox\n"
    "  league top [N] [--format text|ansi|json|html]\n"
    "                        the league's N best verified players (10), then the unverified\n"
    "  league join NAME TAG COORDINATOR-KEY INBOX [--outbox DIR] [--key SECRET-KEY]\n"
    "                        make this game directory a board of a league\n"
    "  league import         apply the league days waiting in the inbox\n"
    "  league status|check   the league as a board or the coordinator sees it; its links\n"
    "\n"
    "Options:\n"
    "  --dir DIR             the game directory (default: the working directory)\n"
    "  --help                this text; 'marketctl COMMAND --help' tells about a command\n"
    "\n"
    "Exit status: 0 ok, 1 problems found, refused or failed, 2 usage error.\n";

}   // namespace

// A command's help, held in HELP. The name is compared letter for letter with the command word,
// and the text goes out through fputs, which adds no line end, so each text must bring its own.
struct CommandHelp {
    const char *name;
    const char *text;
};

namespace {

// clang-format off
const CommandHelp HELP[] = {
    {"check",
     "Usage: marketctl check\n"
     "Checks market.dat and market.plr with the data lock held shared: both files whole and\n"
     "readable, whole player records, player names unique (without case and trailing\n"
     "blanks), dates that are dates and not after today, and for every offered kind of every\n"
     "company available + held + short shares = total. Reports a change a killed copy left\n"
     "unfinished in market.jnl, and on a board of a league the last day market.lgd names\n"
     "(a damaged market.lgd is a problem). Prints one line for each finding, problems\n"
     "marked PROBLEM.\n"
     "Exit status 0 when no problem is found, 1 otherwise.\n"},
    {"repair",
     "Usage: marketctl repair [--balance] [--backup-dir DIR]\n"
     "Mends, with the data lock held exclusively, what check finds that has one sound answer:\n"
     "  - an unfinished change in market.jnl: applied when whole, else thrown away;\n"
     "  - a partial record at the end of market.plr: cut off;\n"
     "  - a name stored more than once: the record played last is kept, the others dropped\n"
     "    and their holdings given back to the companies' available units;\n"
     "  - a cut-short market.dat: the companies that arrived whole are kept, the others get\n"
     "    their built-in values.\n"
     "Counts out of balance are changed only with --balance: available := total - held -\n"
     "short shares, never below zero. Dates are reported, never changed. Each change is\n"
     "reported, and before the first one both files are copied into a new folder\n"
     "backup-YYYYMMDD-HHMMSS beside them, or into DIR with --backup-dir. What is left is\n"
     "listed at the end. Exit status 0 when every repair was made, 1 when one failed.\n"},
    {"players",
     "Usage: marketctl players [--format text|ansi|json|html]\n"
     "Lists every player of market.plr in file order: name, last played, last traded,\n"
     "sessions today, graphics mode, cash and net worth. text and json are UTF-8, ansi keeps\n"
     "code page 437 for the board's bulletin menu, html is a small UTF-8 page.\n"},
    {"top",
     "Usage: marketctl top [N] [--format text|ansi|json|html]\n"
     "The N richest players (default 10), best first, by the ranking of the game's top-ten\n"
     "bulletin: a net worth below 0 is never listed, equal net worths keep file order.\n"
     "Formats as for 'marketctl players'.\n"},
    {"reset",
     "Usage: marketctl reset [--players] [--market] [--backup-dir DIR]\n"
     "Starts a new season: --players empties market.plr (every unit the players held is\n"
     "available again); --market gives the built-in companies afresh, dated so that the\n"
     "next caller's daily step moves them (the available units are what the players kept do\n"
     "not hold); neither means both. Refused, with exit status 1 and nothing changed, while\n"
     "any session runs (a session holds market.use). Both files are first copied into a new\n"
     "folder backup-YYYYMMDD-HHMMSS beside them, or into DIR with --backup-dir.\n"},
    {"backup",
     "Usage: marketctl backup DIR\n"
     "Copies market.dat, market.plr, and market.cfg, market.tim and an unfinished\n"
     "market.jnl when present, into DIR (made when missing) with the data lock held shared,\n"
     "so the copies agree. Each copy is written under a temporary name, flushed to disk and\n"
     "then renamed.\n"},
    {"league",
     "Usage: marketctl league keygen NAME\n"
     "       marketctl league join NAME TAG COORDINATOR-KEY INBOX [--outbox DIR]\n"
     "                             [--key SECRET-KEY]\n"
     "       marketctl league import | status | check\n"
     "       marketctl league init NAME --key SECRET-KEY [--season N]\n"
     "       marketctl league add TAG PUBLIC-KEY OUTBOX\n"
     "       marketctl league publish [--date DATE] [--new-season]\n"
     "       marketctl league intake\n"
     "       marketctl league top [N] [--format text|ansi|json|html]\n"
     "\n"
     "keygen: makes an Ed25519 key pair for a league: the secret key into NAME.key (mode 0600, to stay\n"
     "on this machine) and the public key into NAME.pub (one line of hex after a comment\n"
     "line, to give to the league's other members), in the working directory or the one\n"
     "--dir names. NAME is 1 to 64 letters, digits, '.', '_' or '-', not starting with '.'\n"
     "or '-'. Refused, with nothing written, when either file exists. Each file is written\n"
     "under a temporary name starting with '.', flushed to disk and then renamed. The secret\n"
     "key is never printed. Exit status 0 when both files were written, 1 otherwise.\n"
     "\n"
     "The coordinator's folder (--dir, or the working directory):\n"
     "  league init NAME --key SECRET-KEY [--season N]\n"
     "      makes roster.cfg (refused when it exists), days/, sent/, inbox/, activity/ and\n"
     "      ranking/ for the league NAME (1 to 31 printable characters), its season N (1) and\n"
     "      its secret key file, which only its owner may read.\n"
     "  league add TAG PUBLIC-KEY OUTBOX\n"
     "      adds the board TAG (1 to 8 letters or digits, unique without case), its public\n"
     "      key file and the folder its mailer sends from; it gets the days from the current\n"
     "      one on.\n"
     "  league publish [--date \"Mmm dd yyyy\"] [--new-season]\n"
     "      once per league day: the market moved by the game's daily update, signed, kept in\n"
     "      days/ and copied into every outbox that has not had it (each file under a name\n"
     "      starting with '.' until it is whole). The date (today by default) must come after\n"
     "      the last published day's. --new-season starts the next season from the built-in\n"
     "      companies. Refused with nothing published when roster.cfg, the key or an outbox\n"
     "      is at fault. Each run first takes the boards' activity files from the inbox, as\n"
     "      intake does, and ends with the ranking: one signed ranking file per board into its\n"
     "      outbox beside the day, and the coordinator's own copy in ranking/.\n"
     "  league intake\n"
     "      takes the boards' activity files from the inbox (roster.cfg's inbox line, or\n"
     "      inbox/): each one checked against its board's public key and accepted into\n"
     "      activity/TAG/, or moved to activity/bad/ or activity/refused/ (a day not published\n"
     "      yet, a late day: one whose day after next was published before it came, a second,\n"
     "      different file for a day), or left there (a later format); one line per file.\n"
     "  league top [N] [--format text|ansi|json|html]\n"
     "      replays every board's accepted activity against the published days and prints\n"
     "      the N (10) best verified players by net worth at the newest day, then every\n"
     "      unverified player with the reason; JSON as dist/league-ranking.schema.json.\n"
     "  league status     the league, its season, the last published day and each board's\n"
     "                    last day sent, last accepted activity and verified players\n"
     "  league check      'league check: ok', or one line for each failing link; exit 1\n"
     "Paths given on the command line are taken from the working directory the command is\n"
     "started in; paths in roster.cfg are relative to the coordinator's folder.\n"
     "\n"
     "A board (the game directory):\n"
     "join: makes the game directory a board of league NAME with tag TAG (1 to 8 letters or\n"
     "digits): writes league.cfg (refused when it exists) naming the coordinator's public key\n"
     "file, the INBOX the mailer puts the coordinator's day files in, and --outbox, and makes\n"
     "league/ and its folders days, held, bad and refused. From then on the game applies the\n"
     "league's days instead of moving its market itself. --key names the board's secret key\n"
     "file (from 'league keygen'; only its owner may read it): with --outbox too, each league\n"
     "day the board leaves is sealed into a signed activity file in league/sealed/ and sent\n"
     "to the coordinator through the outbox once the next day is applied.\n"
     "import: applies the day files waiting in the inbox, in order and each once, with the\n"
     "data lock held exclusively, with no time bound; one line per applied, held, refused or\n"
     "bad file. Exit status 0 when done (days may still wait for a missing one), 1 when\n"
     "something stood in the way.\n"
     "status: the league, the board, the coordinator's key id, the last applied day, the days\n"
     "waiting in the inbox and the missing day before them, held, bad and refused files, and\n"
     "the sealing: on or off and why, the last day sealed, the files waiting to be sent.\n"
     "check: one line, 'league check: ok' (exit 0) or the link or folder that fails (exit 1).\n"},
    {"scoreboard",
     "Usage: marketctl scoreboard DIR [--initials]\n"
     "Publishes the day's scoreboard into DIR, a folder the board's web server serves (made\n"
     "when missing): index.html with the top ten, every company's prices and a ten-day chart\n"
     "of each common price, and the game's date; scores.json (as 'top --format json') and\n"
     "market.json, laid out as dist/scores.schema.json and dist/market.schema.json say. The\n"
     "names are the players' names as the game stores them, or with --initials the first\n"
     "word and the initial of the last (\"ANN C.\"): real names should not go on the open\n"
     "web. header.html and footer.html in DIR take the place of the page's own heading and\n"
     "footer, and style.css in DIR that of its style; they are read, never written. Each file\n"
     "is written under a temporary name starting with '.', flushed to disk and then renamed,\n"
     "so the web server never serves a part. Exit status 0 when all three were written.\n"},
};
// clang-format on

int usage_error(const std::string &message) {
    // Reports on standard error and hands back the exit status in one step, so callers return its
    // result directly. 2 marks a command line that cannot be understood, while 1 is left for work
    // that was refused or failed.
    fprintf(stderr, "marketctl: %s\nTry 'marketctl --help'.\n", message.c_str());
    return 2;
}

// Doubles as the test whether a command exists: nullptr means an unknown name, and marketctl_main
// stops there. A command in the run table but not in HELP could therefore not be started.
const char *command_help(const std::string &name) {
    for (const CommandHelp &h : HELP)
        if (name == h.name)
            return h.text;
    return nullptr;
}

// "--name VALUE" or "--name=VALUE" at argv[*i]; 1 taken (value set, *i advanced), 0 not
// this option, -1 its value is missing.
int option_value(int argc, char **argv, int *i, const char *name, std::string *value) {
    // The value is left alone for 0 and -1. Callers that test only for a result other than 0
    // therefore find an empty value when it is missing, the same as after "--name=", and must
    // refuse it.
    size_t length = strlen(name);
    const char *arg = argv[*i];
    if (strncmp(arg, name, length) != 0)
        return 0;
    if (arg[length] == '=') {
        *value = arg + length + 1;
        return 1;
    }
    // A longer option that merely starts alike is not this one: for --dir, "--directory" has an
    // 'e' at this place and gives 0.
    if (arg[length] != '\0')
        return 0;
    // The next word is taken whatever it looks like, even one starting with '-'; only the end of
    // the arguments counts as a missing value.
    if (*i + 1 >= argc)
        return -1;
    *value = argv[++*i];
    return 1;
}

// Matches the whole word, case included, so "JSON" and an empty text give -1. *format is set only
// on a match.
int parse_format(const std::string &text, int *format) {
    static const struct { const char *name; int format; } formats[] = {
        {"text", FORMAT_TEXT}, {"ansi", FORMAT_ANSI}, {"json", FORMAT_JSON}, {"html", FORMAT_HTML}};
    for (const auto &f : formats)
        if (text == f.name) {
            *format = f.format;
            return 0;
        }
    return -1;
}

// A key name: it names files in the working directory, so no path and no hidden file.
bool key_name_sound(const std::string &name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-')
        return false;
    // Letters are compared by range, not through the locale, so '/', blanks and bytes past 127 all
    // fall outside. With no '/' the name cannot lead out of the directory: "season.2" passes,
    // "keys/season" does not.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

int parse_count(const char *text, int *count) {
    // strtol sets errno on overflow but does not clear it, so a value left from an earlier call
    // would refuse a good number.
    errno = 0;
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    // An empty text fails as end == text, "10x" because *end is 'x', and "0" by the range. The
    // upper bound also makes the cast to int below lossless. *count keeps its old value on
    // failure.
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 1000000)
        return -1;
    *count = (int)value;
    return 0;
}

// Asked as soon as the word is read, so the later branches can rely on a known command. A new
// league command has to be added here, or marketctl_main refuses it; the number of words it takes
// belongs in league_arguments_problem.
bool league_command_known(const std::string &command) {
    for (const char *known :
         {"keygen", "init", "add", "publish", "intake", "top", "join", "import", "status", "check"})
        if (command == known)
            return true;
    return false;
}

// What is wrong with the words of a league command other than keygen; "" when nothing.
std::string league_arguments_problem(const CtlOptions &options) {
    // Runs once all words are gathered, on the words as typed: marketctl_main makes paths absolute
    // only afterwards. The order of the tests matters, since the number of words must be settled
    // before they are read by position.
    const std::string &command = options.league_command;
    const std::vector<std::string> &args = options.league_args;
    // The number of words each league command takes; those not named here take none. With "league
    // add T k.pub out more" there are four words for three, and args[3], "more", is named in the
    // message.
    size_t wanted = command == "init" ? 1 : command == "add" ? 3 : command == "join" ? 4 : 0;
    if (args.size() > wanted)
        return "unexpected argument '" + args[wanted] + "' for league " + command;
    if (command == "init" && args.empty())
        return "league init needs the league's name";
    if (command == "init" && !roster_league_name_sound(args[0].c_str()))
        return "a league's name is 1 to 31 printable characters, not '" + args[0] + "'";
    if (command == "init" && options.league_key.empty())
        return "league init needs --key SECRET-KEY";
    // More than four words were refused above, so exactly four are left after this. They are used
    // by position later, 2 and 3 being paths.
    if (command == "join" && args.size() < 4)
        return "league join needs NAME TAG COORDINATOR-KEY INBOX";
    if (command == "add" && args.size() < 3)
        return "league add needs a tag, a public key file and an outbox folder";
    if (command == "add" && !roster_tag_problem(args[0]).empty())
        return roster_tag_problem(args[0]);
    // Words 1 and 2 are the key file and the outbox; the tag, word 0, has been tested. An empty
    // one is refused too, as making it absolute would turn it into the starting directory itself.
    for (size_t a = 1; command == "add" && a < 3; a++)
        if (args[a].empty() || args[a].find_first_of(" \t") != std::string::npos)
            return "roster.cfg paths hold no blank: '" + args[a] + "'";
    if (command == "init" && options.league_key.find_first_of(" \t") != std::string::npos)
        return "roster.cfg paths hold no blank: '" + options.league_key + "'";
    return "";
}

}   // namespace

// What a command looks like to marketctl_main: it gets the parsed options alone, and its result
// becomes the program's exit status.
typedef int (*Command)(const CtlOptions &);

// Works in four steps: the options before the command, the command's own words, the checks that
// need all of them, then the change of directory and the call. No command runs before the last
// step, so a usage error anywhere on the line stops everything.
int marketctl_main(int argc, char **argv) {
    int i = 1;
    std::string dir;
    // Stops at the first word that does not start with '-', which is the command. --dir is known
    // only here; after the command it is refused.
    for (; i < argc && argv[i][0] == '-'; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(USAGE, stdout);
            return 0;
        }
        // i goes in by address, as "--dir X" uses two words: it is left on the value, and the
        // loop's i++ steps past that.
        int got = option_value(argc, argv, &i, "--dir", &dir);
        if (got < 0)
            return usage_error("--dir needs a directory");
        if (got == 0)
            return usage_error("unknown option '" + arg + "'");
    }
    if (i >= argc)
        return usage_error("no command given");
    std::string name = argv[i++];
    // Looked up before the command's options, so an unknown command is refused first and --help
    // has its text ready.
    const char *help = command_help(name);
    if (help == nullptr)
        return usage_error("unknown command '" + name + "'");

    CtlOptions options;
    // Marks that a number was given. A second one then fits no branch that reads numbers and is
    // refused.
    bool have_count = false;
    // Each word is offered to the branches from top to bottom, and the first that fits takes it. A
    // command's options must therefore come before the branch that refuses unknown ones, and that
    // before the branches for plain words. Options other than --help are tied to their command, so
    // "players --balance" ends as unknown.
    for (; i < argc; i++) {
        std::string arg = argv[i];
        // Fresh for every word: the branches below see a missing value as an empty string, and one
        // left over from an earlier option would hide that.
        std::string value;
        // Acted on when the loop gets to it, so a wrong word before it is reported instead. Taken
        // as an option's value it is not seen here: "--format --help" gives the error about
        // formats.
        if (arg == "--help" || arg == "-h") {
            fputs(help, stdout);
            return 0;
        }
        if (name == "repair" && arg == "--balance") {
            options.balance = true;
        } else if (name == "reset" && arg == "--players") {
            options.players = true;
        } else if (name == "reset" && arg == "--market") {
            options.market = true;
        } else if (name == "scoreboard" && arg == "--initials") {
            options.initials = true;
        } else if ((name == "repair" || name == "reset") &&
                   option_value(argc, argv, &i, "--backup-dir", &value) != 0) {
            if (value.empty())
                return usage_error("--backup-dir needs a directory");
            options.backup_dir = value;
        } else if ((name == "players" || name == "top") &&
                   option_value(argc, argv, &i, "--format", &value) != 0) {
            // A missing value needs no test of its own: it is empty, and no format is.
            if (parse_format(value, &options.format) != 0)
                return usage_error("--format takes text, ansi, json or html");
        } else if (arg.size() > 1 && arg[0] == '-' && name != "league") {
            // After this, a word of these commands is a plain argument. A lone "-" passes as one,
            // while "top -5" stops here as an option. league is left out because its options come
            // further down.
            return usage_error("unknown option '" + arg + "' for " + name);
        } else if (name == "top" && !have_count) {
            if (parse_count(argv[i], &options.count) != 0)
                return usage_error("top takes a number of players from 1 to 1000000, not '" +
                                   arg + "'");
            have_count = true;
        } else if ((name == "backup" || name == "scoreboard") && options.target.empty()) {
            // Takes one word only: a second finds the target filled and is refused at the end of
            // the chain.
            options.target = arg;
        } else if (name == "league" && options.league_command.empty()) {
            // The league command must be the first word after league: "league --key FILE init" is
            // refused here, as --key is no league command.
            if (!league_command_known(arg))
                return usage_error("unknown league command '" + arg + "'");
            options.league_command = arg;
        } else if (name == "league" &&
                   (options.league_command == "init" || options.league_command == "join") &&
                   option_value(argc, argv, &i, "--key", &value) != 0) {
            // Only an empty value is caught here. That init cannot go without a key is checked
            // after the loop; join can.
            if (value.empty())
                return usage_error("--key needs a secret key file");
            options.league_key = value;
        } else if (name == "league" && options.league_command == "init" &&
                   option_value(argc, argv, &i, "--season", &value) != 0) {
            if (parse_count(value.c_str(), &options.league_season) != 0)
                return usage_error("--season takes a number from 1 to 1000000");
        } else if (name == "league" && options.league_command == "publish" &&
                   option_value(argc, argv, &i, "--date", &value) != 0) {
            // A date has a fixed width, DATE_SIZE less its NUL, so "Jan 5 2027" is refused for its
            // missing digit. As it holds blanks, it must arrive as one quoted word.
            if (value.size() != DATE_SIZE - 1 || !league_date_sound(value.c_str()))
                return usage_error("--date takes a date as \"Jan 05 2027\", not '" + value + "'");
            options.league_date = value;
        } else if (name == "league" && options.league_command == "publish" &&
                   arg == "--new-season") {
            options.new_season = true;
        } else if (name == "league" && options.league_command == "top" &&
                   option_value(argc, argv, &i, "--format", &value) != 0) {
            if (parse_format(value, &options.format) != 0)
                return usage_error("--format takes text, ansi, json or html");
        } else if (name == "league" && options.league_command == "top" && !have_count &&
                   arg[0] != '-') {
            // The condition keeps out words starting with '-', so "-5" is reported as an unknown
            // option and not as a bad number. A second number is gathered into league_args, where
            // league top may have none, and is refused after the loop.
            if (parse_count(argv[i], &options.count) != 0)
                return usage_error("league top takes a number of places from 1 to 1000000, not '" +
                                   arg + "'");
            have_count = true;
        } else if (name == "league" && options.league_command == "join" &&
                   option_value(argc, argv, &i, "--outbox", &value) != 0) {
            if (value.empty())
                return usage_error("--outbox needs a directory");
            options.outbox = value;
        } else if (name == "league" && options.league_command != "keygen" && arg.size() > 1 &&
                   arg[0] == '-') {
            // Reached when no option of this league command fitted, so another command's option,
            // such as --season with publish, is unknown too. keygen stays out: there a word
            // starting with '-' gets the message about key names.
            return usage_error("unknown option '" + arg + "' for league " + options.league_command);
        } else if (name == "league" && options.league_command != "keygen") {
            // Gathered without judging how many there are; league_arguments_problem does that
            // after the loop, when all are known.
            options.league_args.push_back(arg);
        } else if (name == "league" && options.key_name.empty()) {
            // Only keygen gets this far. Its one word goes into key_name and not into league_args,
            // so it is checked here.
            if (!key_name_sound(arg))
                return usage_error("a key name is 1 to 64 letters, digits, '.', '_' or '-', "
                                   "not starting with '.' or '-', not '" +
                                   arg + "'");
            options.key_name = arg;
        } else {
            // Takes whatever no branch wanted: a plain word for check or repair, a second number
            // for top, a second folder for backup or a second key name.
            return usage_error("unexpected argument '" + arg + "' for " + name);
        }
    }
    // What is missing can be told only now that all words are read.
    if (name == "backup" && options.target.empty())
        return usage_error("backup needs a directory");
    if (name == "scoreboard" && options.target.empty())
        return usage_error("scoreboard needs a directory");
    if (name == "league" && options.league_command.empty())
        return usage_error(
            "league needs a command: keygen, init, add, publish, intake, top, join, import, "
            "status or check");
    if (name == "league" && options.league_command == "keygen" && options.key_name.empty())
        return usage_error("league keygen needs a key name");
    if (name == "league" && options.league_command != "keygen") {
        std::string problem = league_arguments_problem(options);
        if (!problem.empty())
            return usage_error(problem);
    }
    // Folders named on the command line are where the sysop stands, not in the game directory.
    if (!dir.empty()) {
        char here[4096];
        // The starting directory has to be known before chdir below changes it. A failure, also
        // from a path too long for the buffer, is no usage error and so gives 1.
        if (getcwd(here, sizeof here) == nullptr) {
            fprintf(stderr, "marketctl: the working directory cannot be named: %s\n", strerror(errno));
            return 1;
        }
        // Pointers to the options themselves, so the loop below rewrites them in place. key_name
        // is not among them: keygen's files go into the directory --dir names.
        std::vector<std::string *> paths = {&options.target, &options.backup_dir, &options.outbox,
                                            &options.league_key};
        if (options.league_command == "join")
            for (size_t a = 2; a < options.league_args.size(); a++)
                paths.push_back(&options.league_args[a]);   // join's key file and inbox
        // Empty means not given and must stay so. Started in /home/op with --dir /bbs, "backup
        // copies" gets the target /home/op/copies, while "/mnt/copies" is kept.
        for (std::string *path : paths)
            if (!path->empty() && (*path)[0] != '/')
                *path = std::string(here) + "/" + *path;
        // The tag, word 0, is no path and is passed over. The other two are known to be there and
        // not empty from league_arguments_problem.
        if (options.league_command == "add")
            for (size_t a = 1; a < options.league_args.size(); a++)
                if (options.league_args[a][0] != '/')
                    options.league_args[a] = std::string(here) + "/" + options.league_args[a];
    }
    // Data files are opened by bare names, market.cfg for one, so the process itself moves into
    // the game directory before the command runs. Without --dir it stays where it is, and relative
    // paths still hold as typed.
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        fprintf(stderr, "marketctl: %s: %s\n", dir.c_str(), strerror(errno));
        return 1;
    }
    // The names must agree with those in HELP, which has already let the name through.
    static const struct {
        const char *name;
        Command run;
    } commands[] = {
        {"check", ctl_check},   {"repair", ctl_repair},         {"players", ctl_players},
        {"top", ctl_top},       {"reset", ctl_reset},           {"backup", ctl_backup},
        {"league", ctl_league}, {"scoreboard", ctl_scoreboard},
    };
    for (const auto &c : commands)
        if (name == c.name)
            return c.run(options);
    // Reached only if HELP has a command that this table lacks.
    return usage_error("unknown command '" + name + "'");
}
