/*
 * Gets the league's ranking in two ways that end in the same TopPlace form, so that they can be
 * compared. read_league_top asks marketctl for JSON, has a short Python script flatten it into
 * lines of tab-separated fields, and sorts those into a LeagueTop by their first field.
 * hand_ranking works from the activity files' player records instead, valuing them with
 * net_worth_at and ranking them itself.
 */
#include "tests/league/league_standing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "market/rules/net_worth.h"
#include "tests/kit/marketctl_run.h"
#include "tests/kit/paths.h"

namespace kit {

namespace {

// Turns the JSON into one line a place: "top<TAB>rank<TAB>board<TAB>name<TAB>worth", and
// "unverified<TAB>board<TAB>name<TAB>reason<TAB>serial", after "day<TAB>season<TAB>day<TAB>date".
const char FLATTEN[] =
    "import json, sys\n"
    "d = json.load(open(sys.argv[1]))\n"
    "print('day\\t%d\\t%d\\t%s' % (d['season'], d['day'], d['date']))\n"
    "for t in d['top']:\n"
    "    print('top\\t%d\\t%s\\t%s\\t%d' % (t['rank'], t['board'], t['name'], t['net_worth']))\n"
    "for u in d['unverified']:\n"
    "    print('unverified\\t%s\\t%s\\t%s\\t%d' % (u['board'], u['name'], u['reason'], "
    "u['serial']))\n";

// An empty field in the middle is kept but one at the end is lost: "a", tab, tab, "b" gives three
// fields, "a", tab only one. The caller's field counts depend on this.
std::vector<std::string> split_tabs(const std::string &line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

}   // namespace

std::ostream &operator<<(std::ostream &out, const TopPlace &place) {
    return out << place.rank << " " << place.board << " \"" << place.name << "\" "
               << place.net_worth;
}

// A name that fills all NAME_SIZE bytes may have no closing zero, so the length is bounded by
// strnlen.
std::string stored_name(const Player &record) {
    return std::string(record.name, strnlen(record.name, NAME_SIZE));
}

::testing::AssertionResult read_league_top(const std::string &coordinator, LeagueTop *top,
                                           int places) {
    *top = LeagueTop();
    std::string json;
    int rc = run_marketctl(coordinator,
                           {"league", "top", std::to_string(places), "--format", "json"}, &json);
    if (rc != 0)
        return ::testing::AssertionFailure() << "league top: exit " << rc << ": " << json;
    TempDir scratch("vtx-league-top");
    std::string json_path = scratch.file("top.json"), script = scratch.file("flatten.py");
    if (write_file(json_path, json) != 0 || write_file(script, FLATTEN) != 0)
        return ::testing::AssertionFailure() << "no scratch files";
    std::string command = "python3 '" + script + "' '" + json_path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return ::testing::AssertionFailure() << "python3 did not start";
    std::string lines;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        lines.append(buffer, got);
    // The output has been read to its end by now, so Python is not held up by a full pipe. Its
    // exit status is not 0 when the JSON is malformed or lacks a key the script uses.
    if (pclose(pipe) != 0)
        return ::testing::AssertionFailure() << "the JSON does not read:\n" << json;
    std::stringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = split_tabs(line);
        if (f.size() == 4 && f[0] == "day") {
            top->season = atoi(f[1].c_str());
            top->day = atoi(f[2].c_str());
            top->date = f[3];
        } else if (f.size() == 5 && f[0] == "top") {
            top->top.push_back({atoi(f[1].c_str()), f[2], f[3], atol(f[4].c_str())});
        } else if (f.size() == 5 && f[0] == "unverified") {
            top->unverified.push_back({f[1], f[2], f[3], atol(f[4].c_str())});
        } else {
            // A tab inside a name also ends here, since it gives a "top" line six fields instead
            // of five.
            return ::testing::AssertionFailure() << "a line out of place: " << line;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<TopPlace> hand_ranking(const std::vector<ActivityFile> &newest_files,
                                   const Market &newest, const std::set<BoardName> &verified) {
    std::vector<TopPlace> places;
    for (const ActivityFile &file : newest_files)
        for (const Player &record : file.records) {
            std::string name = stored_name(record);
            // Board and name together identify a player: the same name on two boards is two
            // entries, each verified separately.
            if (verified.count({file.tag, name}) != 0)
                places.push_back({0, file.tag, name, (long)net_worth_at(&record, &newest)});
        }
    // Equal net worths keep the order of the files and of the records in them, and still get ranks
    // of their own: 500, 500, 300 become places 1, 2 and 3.
    std::stable_sort(places.begin(), places.end(), [](const TopPlace &a, const TopPlace &b) {
        return a.net_worth > b.net_worth;
    });
    for (size_t i = 0; i < places.size(); i++)
        places[i].rank = (int)i + 1;
    return places;
}

}   // namespace kit
