#include "marketctl/inspect.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#include "common/dates.h"
#include "common/journal.h"
#include "common/player_names.h"
#include "marketctl/text_escape.h"

namespace {

void add(Inspection *in, bool problem, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void add(Inspection *in, bool problem, const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    in->findings.push_back({problem, line});
    if (problem)
        in->problems++;
}

}   // namespace

const char *kind_name(int kind) {
    static const char *names[KIND_COUNT] = {"options", "common", "preferred", "bonds"};
    return kind >= 0 && kind < KIND_COUNT ? names[kind] : "?";
}

std::string kind_label(const Market &image, int company, int kind) {
    return text_utf8(field_text(image.companies[company].symbol, SYMBOL_SIZE)) + " " +
           kind_name(kind);
}

std::string record_label(const std::vector<Player> &records, int index) {
    return "record " + std::to_string(index + 1) + " (" +
           text_utf8(field_text(records[(size_t)index].name, NAME_SIZE)) + ")";
}

namespace {

// The day number of a date field, INT_MIN when it is no date.
int day_of(const char *field) {
    char date[DATE_SIZE];
    snprintf(date, sizeof date, "%.*s", DATE_SIZE - 1, field);
    int day = date_day_number(date);
    return day == -1 ? INT_MIN : day;
}

// A date field that is no date, or after today, as a problem.
void check_date(Inspection *in, const std::string &what, const char *field, int today) {
    std::string shown = text_utf8(field_text(field, DATE_SIZE));
    int day = day_of(field);
    if (day == INT_MIN)
        add(in, true, "%s: \"%s\" is not a date", what.c_str(), shown.c_str());
    else if (day > today)
        add(in, true, "%s: %s is after today", what.c_str(), shown.c_str());
}

void look_at_market(Inspection *in, int today) {
    const MarketData &m = in->market;
    if (m.state == DATA_FILE_MISSING) {
        add(in, false, "market.dat: none yet (the next session makes the built-in market)");
        return;
    }
    if (m.state == DATA_FILE_UNREADABLE) {
        add(in, true, "market.dat: not a regular file, or it could not be read");
        return;
    }
    if (m.have < MARKET_FILE_SIZE) {
        int companies = m.have < MARKET_HEADER_SIZE ? 0
                                                    : (m.have - MARKET_HEADER_SIZE) / COMPANY_FILE_SIZE;
        add(in, true,
            "market.dat: cut short at %d of %d bytes (%d whole companies); the game refuses "
            "every caller until it is repaired",
            m.have, MARKET_FILE_SIZE, companies);
        return;
    }
    std::string date = text_utf8(field_text(m.image.last_update, DATE_SIZE));
    add(in, false, "market.dat: a whole market, last updated %s", date.c_str());
    if (m.size > MARKET_FILE_SIZE)
        add(in, false, "market.dat: %lld bytes after the market are ignored",
            (long long)(m.size - MARKET_FILE_SIZE));
    check_date(in, "market.dat: last update", m.image.last_update, today);
}

void look_at_players(Inspection *in, int today) {
    const PlayerData &p = in->players;
    if (p.state == DATA_FILE_MISSING) {
        add(in, false, "market.plr: none yet (no one has played)");
        return;
    }
    if (p.state == DATA_FILE_UNREADABLE) {
        add(in, true, "market.plr: not a regular file, or it could not be read to its end");
        return;
    }
    add(in, false, "market.plr: %zu players", p.records.size());
    if (p.partial > 0)
        add(in, true, "market.plr: a partial record of %lld bytes at the end",
            (long long)p.partial);
    for (size_t i = 0; i < p.records.size(); i++) {
        std::string label = "market.plr: " + record_label(p.records, (int)i);
        check_date(in, label + ": last played", p.records[i].last_played, today);
        check_date(in, label + ": last traded", p.records[i].last_traded, today);
    }

    std::unordered_map<std::string, size_t> groups;   // name key -> index into duplicates
    std::unordered_map<std::string, int> first;       // name key -> first record
    for (size_t i = 0; i < p.records.size(); i++) {
        NameKey key;
        name_key_make(&key, p.records[i].name);
        std::string k(key.upper, (size_t)key.length);
        auto seen = first.find(k);
        if (seen == first.end()) {
            first.emplace(k, (int)i);
            continue;
        }
        auto group = groups.find(k);
        if (group == groups.end()) {
            group = groups.emplace(k, in->duplicates.size()).first;
            in->duplicates.push_back({{seen->second}, seen->second});
        }
        in->duplicates[group->second].records.push_back((int)i);
    }
    for (DuplicateName &d : in->duplicates) {
        for (int r : d.records) {
            const Player &a = p.records[(size_t)r];
            const Player &b = p.records[(size_t)d.keep];
            int da = day_of(a.last_played), db = day_of(b.last_played);
            if (da > db || (da == db && a.reserved >= b.reserved))
                d.keep = r;
        }
        std::string list;
        for (int r : d.records)
            list += (list.empty() ? "" : ", ") + std::to_string(r + 1);
        std::string name = text_utf8(field_text(p.records[(size_t)d.keep].name, NAME_SIZE));
        add(in, true, "market.plr: the name \"%s\" is stored %zu times (records %s); record %d "
                      "was played last",
            name.c_str(), d.records.size(), list.c_str(), d.keep + 1);
    }
}

}   // namespace

std::vector<Imbalance> find_imbalances(const Market &image, const std::vector<Player> &records) {
    static HeldUnits units;
    held_units(records, &units);
    std::vector<Imbalance> out;
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++) {
            const Company &company = image.companies[c];
            if (company.total[k] == 0)
                continue;
            Imbalance b;
            b.company = c;
            b.kind = k;
            b.total = company.total[k];
            b.available = company.available[k];
            b.held = units.held[c][k];
            b.short_shares = k == COMMON ? units.short_shares[c] : 0;
            if (b.available + b.held + b.short_shares == b.total)
                continue;
            int64_t wanted = b.total - b.held - b.short_shares;
            b.wanted = (int32_t)(wanted < 0 ? 0 : wanted > INT32_MAX ? INT32_MAX : wanted);
            out.push_back(b);
        }
    return out;
}

void inspect_files(Inspection *in, const char *today) {
    in->findings.clear();
    in->duplicates.clear();
    in->imbalances.clear();
    in->problems = 0;
    in->market.state = DATA_FILE_UNREADABLE;   // until read
    in->market.have = 0;
    in->players.state = DATA_FILE_UNREADABLE;
    in->players.records.clear();
    in->journal = journal_state();
    if (in->journal == JOURNAL_WHOLE || in->journal == JOURNAL_NOT_WHOLE) {
        add(in, true, "market.jnl: an unfinished change left by a killed copy (%s); the data "
                      "files are looked at once it is finished",
            in->journal == JOURNAL_WHOLE ? "whole: repair applies it"
                                         : "not whole: repair throws it away, the files were never touched");
        return;
    }
    if (in->journal == JOURNAL_UNREADABLE) {
        add(in, true, "market.jnl: not a regular file, or it could not be read");
        return;
    }
    int day = date_day_number(today);
    market_data_read(&in->market);
    player_data_read(&in->players);
    look_at_market(in, day);
    look_at_players(in, day);
    if (in->market.have == MARKET_FILE_SIZE && in->market.state == DATA_FILE_WHOLE &&
        in->players.state != DATA_FILE_UNREADABLE) {
        in->imbalances = find_imbalances(in->market.image, in->players.records);
        for (const Imbalance &b : in->imbalances)
            add(in, true, "market.dat: %s: available %lld + held %lld + short %lld = %lld, "
                          "but the total is %lld",
                kind_label(in->market.image, b.company, b.kind).c_str(), (long long)b.available,
                (long long)b.held, (long long)b.short_shares,
                (long long)(b.available + b.held + b.short_shares), (long long)b.total);
    }
}
