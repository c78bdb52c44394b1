/*
 * Turns roster text into a Roster and back, keeping two views of the same data: the parsed fields
 * and the raw lines. roster_read splits the file, stores a line and hands it to read_line, which
 * fills the fields and uses a set of bits to refuse repeated lines. roster_write saves the raw
 * lines alone, so a change that must reach the file has to touch both views, as roster_add_board
 * and roster_set_season do. A roster must come from roster_make or a successful roster_read before
 * its season can be set.
 */
#include "marketctl/league_roster.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/league/league_files.h"
#include "marketctl/league_files.h"
#include "marketctl/league_kept_days.h"

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> words_of(const std::string &line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at]))
            at++;
        size_t start = at;
        while (at < line.size() && !blank(line[at]))
            at++;
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// The first character must be a digit because strtol itself would take leading blanks and a sign.
// "1x" stops at the x and is refused, and 99999999999 is refused either by ERANGE or by the
// INT32_MAX test, depending on the width of long. *season is written only on success.
bool season_number(const std::string &text, int32_t *season) {
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char *end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > INT32_MAX)
        return false;
    *season = (int32_t)value;
    return true;
}

void set_name(char *field, const char *name) {
    // Clearing the whole field first keeps its last byte NUL, since strncpy copies at most
    // LEAGUE_NAME_SIZE - 1 bytes.
    memset(field, 0, LEAGUE_NAME_SIZE);
    strncpy(field, name, LEAGUE_NAME_SIZE - 1);
}

// One line's meaning into *roster; "" when sound, else what is wrong with it.
std::string read_line(const std::string &line, int index, Roster *roster, int *seen) {
    // The byte check runs before the comment test, so comments must be printable ASCII too. A
    // carriage return also fails here, as lines are split at '\n' alone.
    for (char c : line)
        if ((unsigned char)c < 0x20 && c != '\t')
            return "holds a control character";
        else if ((unsigned char)c >= 0x7f)
            return "holds a character that is not printable ASCII";
    std::vector<std::string> words = words_of(line);
    if (words.empty() || words[0][0] == '#')
        return "";
    const std::string &word = words[0];
    enum { LEAGUE = 1, SEASON = 2, KEY = 4, INBOX = 8 };
    if (word == "league") {
        if (*seen & LEAGUE)
            return "a second league line";
        // Only blanks can stand before the first word, so find meets the keyword itself. In
        // "league  The North Shore 2" the name search starts at 6 and the name at 8. Trailing
        // blanks stay in the name, for the check below to refuse.
        size_t at = line.find("league") + 6;
        while (at < line.size() && blank(line[at]))
            at++;
        std::string name = line.substr(at);
        if (!roster_league_name_sound(name.c_str()))
            return "the league's name is 1 to 31 printable characters";
        set_name(roster->league, name.c_str());
        *seen |= LEAGUE;
    } else if (word == "season") {
        if (*seen & SEASON)
            return "a second season line";
        if (words.size() != 2 || !season_number(words[1], &roster->season))
            return "season takes one number from 1 upwards";
        roster->season_line = index;
        *seen |= SEASON;
    } else if (word == "key") {
        if (*seen & KEY)
            return "a second key line";
        if (words.size() != 2)
            return "key takes one path (with no blank in it)";
        roster->key = words[1];
        *seen |= KEY;
    } else if (word == "inbox") {
        // A bit is needed here because roster->inbox already holds its default before any line is
        // read.
        if (*seen & INBOX)
            return "a second inbox line";
        if (words.size() != 2)
            return "inbox takes one folder (with no blank in it)";
        roster->inbox = words[1];
        *seen |= INBOX;
    } else if (word == "board") {
        if (words.size() != 4)
            return "board takes a tag, a public key file and an outbox folder";
        std::string tag_problem = roster_tag_problem(words[1]);
        if (!tag_problem.empty())
            return tag_problem;
        RosterBoard board;
        // strcpy has no bound of its own and relies on the tag check just above.
        strcpy(board.tag, words[1].c_str());
        board.public_key = words[2];
        board.outbox = words[3];
        // The call may append to roster->lines and so move its strings. The parameter line refers
        // to one of them and must not be used after this; word and words are copies.
        if (roster_add_board(roster, board) != 0)
            return "board " + words[1] + " is there twice (tags are the same without case)";
        roster->lines.pop_back();   // the line itself is already kept as read
    } else {
        return "unknown line '" + word + "'";
    }
    return "";
}

}   // namespace

int roster_league_name_sound(const char *name) {
    size_t length = strlen(name);
    // The length is tested first, so an empty name never reaches name[length - 1].
    if (length < 1 || length > LEAGUE_NAME_SIZE - 1 || blank(name[0]) || blank(name[length - 1]))
        return 0;
    for (size_t i = 0; i < length; i++)
        if (name[i] < 0x20 || name[i] > 0x7e)
            return 0;
    return 1;
}

void roster_make(const char *league, int32_t season, const std::string &key, Roster *roster) {
    set_name(roster->league, league);
    roster->season = season;
    roster->key = key;
    roster->inbox = ROSTER_INBOX;
    roster->boards.clear();
    // There is no inbox line, so a later read falls back to the same default. season_line below
    // must match the place of the season line in this list.
    roster->lines = {std::string("league ") + league, "season " + std::to_string(season),
                     "key " + key};
    roster->season_line = 1;
}

int roster_read(const char *path, Roster *roster, std::string *error) {
    std::string text;
    if (league_read_file(path, ROSTER_FILE_LIMIT, &text) != 0) {
        if (errno == ENOENT)
            return ROSTER_MISSING;
        *error = std::string(path) + " could not be read: " + strerror(errno);
        return ROSTER_FAILED;
    }
    *roster = Roster();
    memset(roster->league, 0, sizeof roster->league);
    roster->season = 0;
    // Index 0 is a valid place for the season line, so -1 stands for none seen.
    roster->season_line = -1;
    roster->inbox = ROSTER_INBOX;
    int seen = 0;
    size_t at = 0;
    while (at < text.size()) {
        // A last line without '\n' is still read, and a final '\n' adds no empty line: for "a\n"
        // the next start is 2, the size of the text.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        roster->lines.push_back(text.substr(at, end - at));
        at = end + 1;
        int index = (int)roster->lines.size() - 1;
        // The line must be stored before it is read: the board branch removes the last stored line
        // after adding a board, which has to be the rebuilt copy and not this one.
        std::string wrong = read_line(roster->lines.back(), index, roster, &seen);
        if (!wrong.empty()) {
            *error = std::string(path) + " line " + std::to_string(index + 1) + ": " + wrong;
            return ROSTER_BAD;
        }
    }
    // Only the first absent line is named, in the order league, season, key.
    const char *missing = roster->league[0] == '\0' ? "league"
                          : roster->season_line < 0 ? "season"
                          : roster->key.empty()     ? "key"
                                                    : nullptr;
    if (missing != nullptr) {
        *error = std::string(path) + ": no " + missing + " line";
        return ROSTER_BAD;
    }
    return ROSTER_OK;
}

int roster_write(const char *path, const Roster &roster) {
    std::string text;
    for (const std::string &line : roster.lines)
        text += line + "\n";
    std::string dir, name;
    league_split_path(path, &dir, &name);
    return league_file_put(dir.c_str(), name.c_str(), (const unsigned char *)text.data(),
                           (int64_t)text.size(), 0644) == 0
               ? ROSTER_OK
               : ROSTER_FAILED;
}

std::string roster_tag_problem(const std::string &tag) {
    if (!league_tag_sound(tag.c_str()))
        return "a board's tag is 1 to 8 letters or digits, not '" + tag + "'";
    if (strcasecmp(tag.c_str(), KEPT_DAY_TAG) == 0)
        return "the tag '" + tag +
               "' names the coordinator's own copies of the days: not a board's";
    return "";
}

// Checks for a duplicate only; the caller checks the tag and keeps blanks out of the paths, as a
// blank would give the line a fifth word that read_line refuses. A refused board changes neither
// list.
int roster_add_board(Roster *roster, const RosterBoard &board) {
    for (const RosterBoard &b : roster->boards)
        if (strcasecmp(b.tag, board.tag) == 0)
            return -1;
    roster->boards.push_back(board);
    roster->lines.push_back(std::string("board ") + board.tag + " " + board.public_key + " " +
                            board.outbox);
    return 0;
}

void roster_set_season(Roster *roster, int32_t season) {
    roster->season = season;
    // The index stays right after boards are added because their lines go to the end.
    roster->lines[(size_t)roster->season_line] = "season " + std::to_string(season);
}
