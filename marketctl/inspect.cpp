/*
 * Examines the journal, the market, the league state and the players in turn, and collects
 * one-line findings along with the facts a repair needs. An unfinished or unreadable journal ends
 * the inspection before the data files are opened. The players are streamed once to sum units,
 * check dates and hash names, and streamed again only when a hash repeats, to tell real duplicates
 * from chance matches. Both passes share one static PlayerPass, so inspections cannot overlap. The
 * summed units are last of all set against the market's totals.
 */
#include "marketctl/inspect.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "common/dates.h"
#include "common/journal.h"
#include "common/league/league_state.h"
#include "common/player_block.h"
#include "common/player_names.h"
#include "marketctl/available_units.h"
#include "marketctl/name_hashes.h"
#include "marketctl/text_escape.h"

namespace {

void add(Inspection *in, bool problem, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void add(Inspection *in, bool problem, const char *format, ...) {
    // A finding is cut at 511 bytes, which a long list of duplicate records can reach.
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

// The company index is used unchecked, so it must be below COMPANY_COUNT; a kind out of range
// merely shows as "?".
std::string kind_label(const Market &image, int company, int kind) {
    return text_utf8(field_text(image.companies[company].symbol, SYMBOL_SIZE)) + " " +
           kind_name(kind);
}

std::string record_label(int64_t index, const Player &record) {
    return "record " + std::to_string(index + 1) + " (" +
           text_utf8(field_text(record.name, NAME_SIZE)) + ")";
}

namespace {

// The day number of a date field, INT_MIN when it is no date.
int day_of(const char *field) {
    char date[DATE_SIZE];
    // The precision stops the copy after DATE_SIZE - 1 bytes, so the field itself need not be
    // terminated.
    snprintf(date, sizeof date, "%.*s", DATE_SIZE - 1, field);
    int day = date_day_number(date);
    // INT_MIN sorts before every real day, so a record with a broken date loses to one with a good
    // date when duplicates are compared.
    return day == -1 ? INT_MIN : day;
}

// A date field that is no date, or after today (its day number `day`), as a problem.
void check_date(std::vector<Finding> *out, const std::string &what, const char *field, int day,
                int today) {
    // Today itself is accepted; only a later day is a problem.
    if (day != INT_MIN && day <= today)
        return;
    std::string shown = text_utf8(field_text(field, DATE_SIZE));
    out->push_back({true, what + ": " +
                              (day == INT_MIN ? "\"" + shown + "\" is not a date"
                                              : shown + " is after today")});
}

// Date findings are gathered apart and added here, so that they follow the file's summary line and
// are still counted in problems.
void add_findings(Inspection *in, const std::vector<Finding> &findings) {
    for (const Finding &f : findings) {
        in->findings.push_back(f);
        if (f.problem)
            in->problems++;
    }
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
        // The header is tested first because a file shorter than it would give a negative count.
        // Past the header, only companies present in full are counted.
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
    // Extra bytes are a plain note, not a problem: the market is decoded from the first
    // MARKET_FILE_SIZE bytes alone.
    if (m.size > MARKET_FILE_SIZE)
        add(in, false, "market.dat: %lld bytes after the market are ignored",
            (long long)(m.size - MARKET_FILE_SIZE));
    std::vector<Finding> dates;
    check_date(&dates, "market.dat: last update", m.image.last_update, day_of(m.image.last_update),
               today);
    add_findings(in, dates);
}

}   // namespace

// Day numbers of the date fields met so far, by their first 11 bytes (all that a date is
// read from): a file holds few different dates, and each is worked out once. Open
// addressing; once the probes find no room, a slot is taken over.
constexpr int DAY_CACHE_SLOTS = 256;

// The two words overlap in bytes 3 to 7 and together cover 11 bytes, so equal words mean equal
// dates. The cache must be zeroed before use, since known is what tells an empty slot from a field
// of zero bytes.
struct DayCache {
    struct Slot {
        uint64_t head, tail;   // bytes 0-7 and 3-10 of the field
        int day;
        bool known;
    } slots[DAY_CACHE_SLOTS];
};

namespace {

// A date not met before, worked out and remembered.
int remembered_day_of(DayCache *cache, unsigned at, uint64_t head, uint64_t tail,
                      const char *field) {
    // Looks at up to eight slots in a row, wrapping at the end, and stops early at an empty one.
    // If all eight hold other dates, at has moved on to the ninth, which is overwritten: from slot
    // 250 the probes are 250 to 255, 0 and 1, and slot 2 is taken over. A date lost that way is
    // simply worked out again.
    for (int probe = 0; probe < 8; probe++, at = (at + 1) % DAY_CACHE_SLOTS) {
        DayCache::Slot &slot = cache->slots[at];
        if (!slot.known)
            break;
        if (slot.head == head && slot.tail == tail)
            return slot.day;
    }
    DayCache::Slot &slot = cache->slots[at];
    slot = {head, tail, day_of(field), true};
    return slot.day;
}

// Tries the home slot inline, which settles most repeats of a date, and leaves the probing to
// remembered_day_of.
inline int cached_day_of(DayCache *cache, const char *field) {
    uint64_t head, tail;
    std::memcpy(&head, field, 8);
    std::memcpy(&tail, field + 3, 8);
    // The shift by 56 leaves the top 8 bits, 0 to 255, which matches DAY_CACHE_SLOTS at 256; a
    // change to one needs a change to the other.
    unsigned at = (unsigned)(((head ^ (tail << 7)) * 0x9e3779b97f4a7c15ULL) >> 56);
    const DayCache::Slot &slot = cache->slots[at];
    if (slot.head == head && slot.tail == tail && slot.known)
        return slot.day;
    return remembered_day_of(cache, at, head, tail, field);
}

}   // namespace

// The pass over market.plr: what each record adds to the facts, its dates, and its name's
// hash, all read from its file bytes. Memory stays the same however many records there are,
// but for the hashes.
struct PlayerPass {
    PlayerStream stream;
    NameKey key;
    NameHashes names;
    DayCache days;
    Player record;
};

namespace {

// Static for its size, and shared: find_duplicates relies on the repeated hashes that read_players
// leaves in names.
PlayerPass pass;

// Works on raw record bytes and decodes a record only when one of its dates is wrong. The date
// findings go to a separate list, because the caller drops them if the file turns out unreadable.
void read_players(PlayerFacts *facts, int today, std::vector<Finding> *dates) {
    std::memset(&facts->held, 0, sizeof facts->held);
    std::memset(&pass.days, 0, sizeof pass.days);
    name_key_make(&pass.key, "");
    player_stream_open(&pass.stream);
    // The size on file gives the number of hashes to expect; it is 0 when the file could not be
    // opened.
    name_hashes_start(&pass.names, pass.stream.size / PLAYER_FILE_SIZE);
    const unsigned char *bytes = nullptr;
    int count = 0;
    int64_t first = 0;
    while (player_stream_next(&pass.stream, &bytes, &count, &first)) {
        held_units_add_run(&facts->held, bytes, count);
        for (int i = 0; i < count; i++) {
            const unsigned char *b = bytes + (size_t)i * PLAYER_FILE_SIZE;
            name_hashes_add(&pass.names, name_hash(b));
            int played = cached_day_of(&pass.days, player_bytes_last_played(b));
            int traded = cached_day_of(&pass.days, player_bytes_last_traded(b));
            // This is the reverse of the test in check_date, made before any label is built. The
            // two must agree, or bad dates would be passed over here.
            if (played != INT_MIN && played <= today && traded != INT_MIN && traded <= today)
                continue;
            const Player &p = pass.record;
            player_decode(b, &pass.record);
            std::string label = "market.plr: " + record_label(first + i, p);
            check_date(dates, label + ": last played", p.last_played, played, today);
            check_date(dates, label + ": last traded", p.last_traded, traded, today);
        }
    }
    player_stream_close(&pass.stream);
    facts->state = pass.stream.state;
    facts->size = pass.stream.size;
    facts->count = pass.stream.count;
    facts->partial = pass.stream.partial;
    // Repeats are looked for only after a full read, and the caller checks the state before it
    // uses them.
    if (facts->state == DATA_FILE_WHOLE)
        name_hashes_find_repeated(&pass.names);
}

// The records whose names' hashes came more than once, read again and grouped by name: the
// names stored more than once, in the order their second records come.
int find_duplicates(std::vector<DuplicateName> *out) {
    std::unordered_map<std::string, size_t> by_name;   // name key -> index into groups
    std::vector<DuplicateName> groups;
    player_stream_open(&pass.stream);
    const unsigned char *bytes = nullptr;
    int count = 0;
    int64_t first = 0;
    while (player_stream_next(&pass.stream, &bytes, &count, &first))
        for (int i = 0; i < count; i++) {
            const unsigned char *b = bytes + (size_t)i * PLAYER_FILE_SIZE;
            // Records whose hash came once cannot be duplicates, so only the suspects are grouped
            // by their real names and kept in memory.
            if (pass.names.repeated.count(name_hash(b)) == 0)
                continue;
            name_key_refill(&pass.key, (const char *)b);
            std::string name(pass.key.upper, (size_t)pass.key.length);
            // A new name is given the next free index, equal to groups.size(), and a group is
            // pushed for it. A known name keeps its old, smaller index and joins its group.
            auto group = by_name.emplace(name, groups.size()).first;
            if (group->second == groups.size())
                groups.push_back({{}, {}, 0});
            DuplicateName &d = groups[group->second];
            d.records.push_back(first + i);
            d.stored.emplace_back();
            player_decode(bytes + (size_t)i * PLAYER_FILE_SIZE, &d.stored.back());
        }
    player_stream_close(&pass.stream);
    // After a failed read nothing has been put into out, and the caller turns the -1 into an
    // unreadable file.
    if (pass.stream.state != DATA_FILE_WHOLE)
        return -1;
    for (DuplicateName &d : groups)
        if (d.records.size() > 1)   // else another name with the same hash
            out->push_back(d);
    // Groups arise in the order of their first records. With name A in records 0 and 3 and name B
    // in 1 and 2, A is grouped first, but B sorts ahead because 2 comes before 3. Groups of one
    // were left out above, so records[1] exists.
    std::stable_sort(out->begin(), out->end(), [](const DuplicateName &a, const DuplicateName &b) {
        return a.records[1] < b.records[1];
    });
    return 0;
}

void look_at_players(Inspection *in, int today) {
    PlayerFacts &p = in->players;
    std::vector<Finding> dates;
    read_players(&p, today, &dates);
    // The file may fail on the second pass after reading well on the first, so the state is
    // lowered before it is judged below.
    if (p.state == DATA_FILE_WHOLE && !pass.names.repeated.empty() &&
        find_duplicates(&in->duplicates) != 0)
        p.state = DATA_FILE_UNREADABLE;
    if (p.state == DATA_FILE_MISSING) {
        add(in, false, "market.plr: none yet (no one has played)");
        return;
    }
    if (p.state == DATA_FILE_UNREADABLE) {
        in->duplicates.clear();
        add(in, true, "market.plr: not a regular file, or it could not be read to its end");
        return;
    }
    add(in, false, "market.plr: %lld players", (long long)p.count);
    if (p.partial > 0)
        add(in, true, "market.plr: a partial record of %lld bytes at the end",
            (long long)p.partial);
    add_findings(in, dates);
    // Picks the record to keep and turns its place in the group into a record number of the file.
    for (DuplicateName &d : in->duplicates) {
        size_t keep = 0;
        for (size_t r = 0; r < d.records.size(); r++) {
            const Player &a = d.stored[r];
            const Player &b = d.stored[keep];
            int da = day_of(a.last_played), db = day_of(b.last_played);
            // The later day wins, then the larger reserved, and on a full tie the later record
            // because of >=. For days 10, 12, 12 with reserved 5, 7, 7, keep goes from 0 to 1 to
            // 2.
            if (da > db || (da == db && a.reserved >= b.reserved))
                keep = r;
        }
        d.keep = d.records[keep];
        std::string list;
        // Record numbers are held from 0 but shown from 1, as record_label shows them.
        for (int64_t r : d.records)
            list += (list.empty() ? "" : ", ") + std::to_string(r + 1);
        std::string name = text_utf8(field_text(d.stored[keep].name, NAME_SIZE));
        add(in, true,
            "market.plr: the name \"%s\" is stored %zu times (records %s); record %lld "
            "was played last",
            name.c_str(), d.records.size(), list.c_str(), (long long)(d.keep + 1));
    }
}

}   // namespace

std::vector<Imbalance> find_imbalances(const Market &image, const HeldUnits &units) {
    std::vector<Imbalance> out;
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++) {
            const Company &company = image.companies[c];
            // A total of 0 marks a kind that is not offered, so it is skipped whatever the players
            // hold of it.
            if (company.total[k] == 0)
                continue;
            Imbalance b;
            b.company = c;
            b.kind = k;
            b.total = company.total[k];
            b.available = company.available[k];
            b.held = units.held[c][k];
            // Short shares count only towards common, so the other kinds must balance without
            // them.
            b.short_shares = k == COMMON ? units.short_shares[c] : 0;
            // With total 1000, available 600, held 300 and short 50 the sum is 950, an imbalance,
            // and wanted comes to 650.
            if (b.available + b.held + b.short_shares == b.total)
                continue;
            b.wanted = available_from_holdings(b.total, b.held, b.short_shares);
            out.push_back(b);
        }
    return out;
}

namespace {

// A board's league state, when there is one: the last applied day, or the damage.
void look_at_league_state(Inspection *in) {
    LeagueState state;
    unsigned char bytes[LEAGUE_STATE_SIZE];
    // When there is no league state at all, neither branch applies and nothing is reported.
    int rc = league_state_read(&state, bytes);
    if (rc == LEAGUE_STATE_OK)
        add(in, false,
            "market.lgd: the last league day applied is day %d of season %d (%s), "
            "sequence %lld",
            state.day, state.season, state.date, (long long)state.sequence);
    else if (rc == LEAGUE_STATE_BAD)
        add(in, true,
            "market.lgd: not a sound league state: no league day is applied until "
            "it is mended");
}

}   // namespace

void inspect_files(Inspection *in, const char *today) {
    in->findings.clear();
    in->duplicates.clear();
    in->imbalances.clear();
    in->problems = 0;
    // These states stand when the journal ends the inspection early, so a caller never takes
    // unread files for whole ones.
    in->market.state = DATA_FILE_UNREADABLE;   // until read
    in->market.have = 0;
    std::memset(&in->players, 0, sizeof in->players);
    in->players.state = DATA_FILE_UNREADABLE;
    // The journal comes first because a half-applied change would make sound files look damaged.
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
    look_at_market(in, day);
    look_at_league_state(in);
    look_at_players(in, day);
    // A market.plr that does not exist passes this test: its held units are all zero, so each
    // offered kind must be wholly available. An unreadable one is left out, since its sums cover
    // only part of the players.
    if (in->market.have == MARKET_FILE_SIZE && in->market.state == DATA_FILE_WHOLE &&
        in->players.state != DATA_FILE_UNREADABLE) {
        in->imbalances = find_imbalances(in->market.image, in->players.held);
        for (const Imbalance &b : in->imbalances)
            add(in, true, "market.dat: %s: available %lld + held %lld + short %lld = %lld, "
                          "but the total is %lld",
                kind_label(in->market.image, b.company, b.kind).c_str(), (long long)b.available,
                (long long)b.held, (long long)b.short_shares,
                (long long)(b.available + b.held + b.short_shares), (long long)b.total);
    }
}
