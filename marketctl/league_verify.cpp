// The coordinator's replay of one board: every entry of its activity files in serial order,
// applied to a replayed record per player with the game's own rules (market/rules) and daily
// rewrite (update_player_record), against the markets the coordinator published.
#include "marketctl/league_verify.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "common/digest64.h"
#include "common/league/league_apply.h"
#include "common/player_update.h"
#include "common/saturate.h"
#include "market/rules/broker_fee.h"
#include "market/rules/margin_rules.h"
#include "market/rules/portfolio.h"
#include "market/rules/trade_rules.h"

namespace {

const char BEFORE_LEAGUE[] = "played before the board joined the league";
const char NO_HISTORY[] = "no history";
const char EDITED[] = "changed by the sysop in the editor";
const char DIFFERS[] = "the record differs from its history";
const char CASH_DIFFERS[] = "the cash differs from its history";
const char NEVER_PUBLISHED[] = "a trade at a price never published";
const char NOT_AVAILABLE[] = "more shares than the board had available";
const char REFUSED[] = "a trade the game would refuse";
const char BAD_GIFT[] = "a gift the game would not give";
const char BAD_CALL[] = "a margin call the game would not make";
const char BAD_REPORT[] = "a report the game would refuse";
const char BAD_DATE[] = "a record date never published";
const char EARLY_DATE[] = "a change dated before its record";
const char NO_DAY[] = "a day never published";
const char STALE_PRICE[] = "a trade at the prices of another day";
const char TWO_RECORDS[] = "two records of one name";

// One player as the replay knows it.
struct Replayed {
    Player record;
    int at;                 // the index in `days` of the day the record is brought up to
    char date[DATE_SIZE];   // that day's date (a baseline's: the board's own date)
    int verified;
    int edited;   // changed in the editor: never verified again
    int64_t failed_serial;
    std::string reason;
    int64_t last_serial;   // its last entry in the chain, 0 while it has none
    int64_t due;           // what the margin calls being settled owe
    int selling;           // the company whose holdings a call is selling, or -1
    int gift;              // the opening gift due next, OPENING_GIFT_COUNT when none is
    int priced;            // the index in `days` of the prices its last change used, or -1
};

struct Replay {
    const std::vector<VerifyDay> *days;
    std::map<std::string, int> day_of_date;
    std::map<std::string, Replayed> players;
    int32_t counts[COMPANY_COUNT][KIND_COUNT];
    int counts_known;
    int repair_pending;   // a repair dropped records: absent ones leave without a fault
    int file_at;          // the index in `days` of the day of the file being replayed
    std::string problem;
    int stopped;
};

// The board's identity of a stored name: ASCII case and trailing blanks do not count.
std::string name_key(const char *name) {
    size_t n = strnlen(name, NAME_SIZE);
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t'))
        n--;
    std::string key(name, n);
    for (char &c : key)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return key;
}

std::string date_text(const char *date) {
    return std::string(date, strnlen(date, DATE_SIZE));
}

int day_index(const Replay *r, const char *date) {
    auto it = r->day_of_date.find(date_text(date));
    return it == r->day_of_date.end() ? -1 : it->second;
}

int index_of_day(const std::vector<VerifyDay> &days, int32_t season, int32_t day) {
    for (size_t i = 0; i < days.size(); i++)
        if (days[i].season == season && days[i].day == day)
            return (int)i;
    return -1;
}

// The published day that follows day `day` of `season`: the next day of the season, or day 1
// of the next season after the season's last day. -1 when none is published.
int following_day(const std::vector<VerifyDay> &days, int32_t season, int32_t day) {
    int next = index_of_day(days, season, day + 1);
    if (next >= 0)
        return next;
    for (const VerifyDay &d : days)
        if (d.season == season && d.day > day)
            return -1;
    return index_of_day(days, season + 1, 1);
}

void note_problem(Replay *r, const std::string &problem) {
    if (r->problem.empty())
        r->problem = problem;
}

void unverify(Replayed *p, int64_t serial, const char *reason) {
    if (!p->verified)
        return;
    p->verified = 0;
    p->failed_serial = serial;
    p->reason = reason;
}

// Gives the record every published day after its own, up to day `target`.
void bring_up(const Replay *r, Replayed *p, int target) {
    for (int i = p->at + 1; i <= target; i++) {
        const VerifyDay *d = &(*r->days)[i];
        update_player_record(&p->record, &d->market, d->date, p->date);
        std::memcpy(p->date, d->date, DATE_SIZE);
    }
    if (target > p->at)
        p->at = target;
}

void start_player(Replayed *p, const Player *record, int at, const char *date, const char *reason,
                  int64_t serial) {
    p->record = *record;
    p->at = at;
    std::memcpy(p->date, date, DATE_SIZE);
    p->date[DATE_SIZE - 1] = '\0';
    p->verified = reason == nullptr;
    p->edited = 0;
    p->failed_serial = serial;
    p->reason = reason != nullptr ? reason : "";
    p->last_serial = 0;
    p->due = 0;
    p->selling = -1;
    p->gift = OPENING_GIFT_COUNT;
    p->priced = -1;
}

// The company an entry works on: the priced market's, with the board's replayed counts. A
// player whose history no longer replays follows the board: the entry's own price is taken.
Company priced_company(const Replay *r, const Replayed *p, const ActivityEntry *e,
                       const Market *priced) {
    const std::vector<VerifyDay> &days = *r->days;
    const Market *base = priced;
    if (base == nullptr)
        base = &days[p->at >= 0 ? p->at : 0].market;
    Company c = base->companies[e->company];
    std::memcpy(c.available, r->counts[e->company], sizeof c.available);
    if (!p->verified && e->kind >= 0) {
        if (e->type == ACTIVITY_EXERCISE)
            c.conversion_price = saturate_int16(e->price);
        else
            c.price[e->kind][0] = saturate_int16(e->price);
    }
    return c;
}

void keep_counts(Replay *r, int company, const Company *c) {
    std::memcpy(r->counts[company], c->available, sizeof c->available);
}

int trade_kind_of(int type) {
    switch (type) {
    case ACTIVITY_BUY:
        return TRADE_BUY;
    case ACTIVITY_SELL:
        return TRADE_SELL;
    case ACTIVITY_SHORT_SALE:
        return TRADE_SELL_SHORT;
    case ACTIVITY_BUY_BACK:
        return TRADE_BUY_SHORT;
    default:
        return TRADE_OPTION;
    }
}

// The security a trade entry names and the price the game took for it.
int trade_security(const ActivityEntry *e) {
    if (e->type == ACTIVITY_BUY || e->type == ACTIVITY_SELL)
        return e->kind;
    return e->type == ACTIVITY_EXERCISE ? OPTIONS : COMMON;
}

int32_t trade_price(const Company *c, const ActivityEntry *e) {
    return e->type == ACTIVITY_EXERCISE ? c->conversion_price : c->price[trade_security(e)][0];
}

// A buy, sale, short sale, buy-back or exercise. Returns the reason it fails, or null.
const char *replay_trade(Replay *r, Replayed *p, const ActivityEntry *e, const Market *priced) {
    const int kind = trade_kind_of(e->type);
    const int security = trade_security(e);
    Holding *h = &p->record.holdings[e->company];
    const char *failed = nullptr;
    if (p->verified) {
        if (priced == nullptr || e->kind != security ||
            e->price != trade_price(&priced->companies[e->company], e)) {
            failed = NEVER_PUBLISHED;
        } else {
            Company c = priced_company(r, p, e, priced);
            int32_t maximum = 0;
            const char *refusal = trade_limit(kind, security, &c, h, p->record.cash, &maximum);
            // A save trades what the counts allow by then, which may be nothing at all.
            if (e->quantity < 0 ||
                (e->quantity > 0 && (refusal != nullptr || e->quantity > maximum))) {
                // Whether the board's counts are what is short: the same trade with the whole
                // issue available.
                std::memcpy(c.available, c.total, sizeof c.available);
                refusal = trade_limit(kind, security, &c, h, p->record.cash, &maximum);
                failed = refusal == nullptr && e->quantity >= 0 && e->quantity <= maximum
                             ? NOT_AVAILABLE
                             : REFUSED;
            }
        }
        if (failed != nullptr)
            unverify(p, e->serial, failed);
    }
    if (e->quantity > 0) {
        Company c = priced_company(r, p, e, priced);
        trade_apply(kind, security, &c, h, &p->record.cash, e->quantity);
        keep_counts(r, e->company, &c);
    }
    return failed;
}

// One company's opening gift, the next one due after a new portfolio.
void replay_gift(Replay *r, Replayed *p, const ActivityEntry *e) {
    const int g = p->gift;
    if (p->verified) {
        if (g >= OPENING_GIFT_COUNT || OPENING_GIFTS[g].company != e->company) {
            unverify(p, e->serial, BAD_GIFT);
        } else {
            Company c;
            std::memset(&c, 0, sizeof c);
            std::memcpy(c.available, r->counts[e->company], sizeof c.available);
            const int32_t cash_instead = OPENING_GIFTS[g].cash_instead;
            const int32_t shares = opening_gift(&p->record, e->company, &c, cash_instead);
            if (e->quantity != shares || e->price != (shares != 0 ? 0 : cash_instead)) {
                unverify(p, e->serial, BAD_GIFT);
            } else {
                keep_counts(r, e->company, &c);
                p->gift = g + 1;
                return;
            }
        }
    }
    // As the board says it gave it.
    if (e->quantity > 0) {
        r->counts[e->company][COMMON] =
            saturate_int32((int64_t)r->counts[e->company][COMMON] - e->quantity);
        p->record.holdings[e->company].held[COMMON] = e->quantity;
    } else {
        p->record.cash = saturate_int32((int64_t)p->record.cash + e->price);
    }
}

// A margin call's buy-back of a short position, or one of its forced sales.
void replay_margin(Replay *r, Replayed *p, const ActivityEntry *e, const Market *priced) {
    Holding *h = &p->record.holdings[e->company];
    if (p->verified) {
        int sound = priced != nullptr && e->kind >= 0 &&
                    e->price == priced->companies[e->company].price[e->kind][0];
        if (e->type == ACTIVITY_MARGIN_BUY_BACK)
            sound = sound && e->kind == COMMON &&
                    margin_call_applies(&priced->companies[e->company], h) &&
                    e->quantity == h->short_shares;
        else   // the game sells a company's holdings only while the cash falls short
            sound = sound && e->quantity > 0 && e->quantity == h->held[e->kind] &&
                    (p->selling == e->company || p->record.cash < p->due);
        if (!sound)
            unverify(p, e->serial, BAD_CALL);
    }
    Company c = priced_company(r, p, e, priced);
    if (e->type == ACTIVITY_MARGIN_BUY_BACK) {
        if (!p->verified)
            h->short_shares = e->quantity;
        p->due += margin_buy_back(&c, h, &p->record.cash);
        p->selling = -1;
    } else {
        if (!p->verified)
            h->held[e->kind] = e->quantity;
        margin_sale(&c, h, e->kind, &p->record.cash);
        p->selling = e->company;
    }
    keep_counts(r, e->company, &c);
}

// A new portfolio: a player's first, or after being wiped out (the old one's units go back).
void replay_new_player(Replay *r, const std::string &key, const ActivityEntry *e) {
    auto it = r->players.find(key);
    int edited = 0;
    if (it != r->players.end()) {
        Replayed *old = &it->second;
        const int at = day_index(r, e->record_date);
        if (at >= old->at)
            bring_up(r, old, at);
        static Market counts;
        std::memset(&counts, 0, sizeof counts);
        for (int k = 0; k < COMPANY_COUNT; k++)
            std::memcpy(counts.companies[k].available, r->counts[k], sizeof r->counts[k]);
        give_back_holdings(&old->record, &counts);
        for (int k = 0; k < COMPANY_COUNT; k++)
            std::memcpy(r->counts[k], counts.companies[k].available, sizeof r->counts[k]);
        edited = old->edited;
    }
    Replayed *p = &r->players[key];
    const int at = day_index(r, e->record_date);
    const int priced = day_index(r, e->price_date);
    static Player fresh;
    std::memset(&fresh, 0, sizeof fresh);
    const std::vector<VerifyDay> &days = *r->days;
    fresh_portfolio(&fresh, e->name, &days[priced >= 0 ? priced : 0].market);
    start_player(p, &fresh, at, e->record_date, nullptr, 0);
    p->gift = 0;
    p->priced = priced;
    if (edited) {
        p->edited = 1;
        unverify(p, e->serial, EDITED);
    } else if (at < 0) {
        unverify(p, e->serial, BAD_DATE);
    }
    p->last_serial = e->serial;
    if (p->verified && p->record.cash != e->cash)
        unverify(p, e->serial, CASH_DIFFERS);
}

// Every entry about one player but a new portfolio.
void replay_player_entry(Replay *r, const ActivityEntry *e) {
    const std::string key = name_key(e->name);
    if (e->type == ACTIVITY_NEW_PLAYER) {
        replay_new_player(r, key, e);
        return;
    }
    auto it = r->players.find(key);
    if (it == r->players.end()) {
        Player unknown;
        std::memset(&unknown, 0, sizeof unknown);
        std::memcpy(unknown.name, e->name, NAME_SIZE);
        const int at = day_index(r, e->record_date);
        it = r->players.emplace(key, Replayed()).first;
        start_player(&it->second, &unknown, at, e->record_date,
                     e->type == ACTIVITY_EDIT ? EDITED : NO_HISTORY, e->serial);
    }
    Replayed *p = &it->second;
    p->last_serial = e->serial;

    const int at = day_index(r, e->record_date);
    if (at < 0)
        unverify(p, e->serial, BAD_DATE);
    else if (at < p->at)
        unverify(p, e->serial, EARLY_DATE);
    else
        bring_up(r, p, at);
    const int priced_at = day_index(r, e->price_date);
    const Market *priced = priced_at >= 0 ? &(*r->days)[priced_at].market : nullptr;
    // A session trades at the prices of the day it began, and the game saves what it does as
    // it goes: prices of a day before the one before the file's (a session open across more
    // than one league day), of a day after the record's, or of a day before those of the
    // player's last change can only be made up, with the later days' prices in view.
    if (priced_at >= 0 && e->type != ACTIVITY_SESSION_END && e->type != ACTIVITY_EDIT) {
        if (priced_at < r->file_at - 1 || (at >= 0 && priced_at > at) || priced_at < p->priced)
            unverify(p, e->serial, STALE_PRICE);
        p->priced = priced_at;
    }
    if (e->type != ACTIVITY_GIFT)
        p->gift = OPENING_GIFT_COUNT;

    switch (e->type) {
    case ACTIVITY_GIFT:
        if (e->company >= 0)
            replay_gift(r, p, e);
        else
            unverify(p, e->serial, BAD_GIFT);
        break;
    case ACTIVITY_BUY:
    case ACTIVITY_SELL:
    case ACTIVITY_SHORT_SALE:
    case ACTIVITY_BUY_BACK:
    case ACTIVITY_EXERCISE:
        if (e->company >= 0 && trade_security(e) >= 0)
            replay_trade(r, p, e, priced);
        else
            unverify(p, e->serial, REFUSED);
        break;
    case ACTIVITY_MARGIN_BUY_BACK:
    case ACTIVITY_MARGIN_SALE:
        if (e->company >= 0 && e->kind >= 0) {
            replay_margin(r, p, e, priced);
        } else if (e->type == ACTIVITY_MARGIN_SALE) {   // the calls settled from the cash
            margin_settle(&p->record.cash, p->due);
            p->due = 0;
            p->selling = -1;
        } else {
            unverify(p, e->serial, BAD_CALL);
        }
        break;
    case ACTIVITY_REPORT:
        if (p->verified &&
            (e->price != BROKER_FEE || !broker_fees_payable(p->record.cash, e->quantity)))
            unverify(p, e->serial, BAD_REPORT);
        p->record.cash = saturate_int32((int64_t)p->record.cash - (int64_t)e->quantity * e->price);
        break;
    case ACTIVITY_EDIT:
        p->edited = 1;
        unverify(p, e->serial, EDITED);
        break;
    default:   // a session's end changes nothing that scores
        break;
    }
    if (p->verified && p->record.cash != e->cash)
        unverify(p, e->serial, CASH_DIFFERS);
    if (!p->verified)
        p->record.cash = e->cash;   // follows the board from here
}

// Marks every player still alive unverified and ends the replay.
void stop(Replay *r, const std::string &reason, int64_t serial) {
    for (auto &entry : r->players)
        unverify(&entry.second, serial, reason.c_str());
    r->problem = reason;
    r->stopped = 1;
}

// "<before>day D of season S<after>".
std::string day_reason(const char *before, int32_t season, int32_t day, const char *after) {
    char text[80];
    std::snprintf(text, sizeof text, "%sday %d of season %d%s", before, (int)day, (int)season,
                  after);
    return text;
}

// A league day the board applied: its purge, from the records the board's rewrite saw (the
// file before), and its counts carried through the day as the board carries them.
void replay_day(Replay *r, const ActivityFile *before, const ActivityEntry *e) {
    const std::vector<VerifyDay> &days = *r->days;
    const int at = day_index(r, e->record_date);
    if (at < 0) {
        stop(r, NO_DAY, e->serial);
        return;
    }
    const VerifyDay *d = &days[at];
    ReturnedUnits returned;
    std::memset(&returned, 0, sizeof returned);
    returned.dropped_names = DIGEST64_START;
    static Player copy;
    for (const Player &record : before->records) {
        copy = record;
        if (!player_expired(record.last_played, d->date)) {
            update_player_record(&copy, &d->market, d->date, before->date, &returned);
            continue;
        }
        // A dropped player's holdings, after the day's crashes and splits, go back.
        update_player_record(&copy, &d->market, d->date, d->date);
        for (int i = 0; i < COMPANY_COUNT; i++) {
            const Holding *h = &copy.holdings[i];
            for (int k = 0; k < KIND_COUNT; k++)
                if (h->held[k] > 0)
                    returned.units[i][k] += h->held[k];
            if (h->short_shares > 0)
                returned.units[i][COMMON] += h->short_shares;
        }
        returned.dropped++;
        returned.dropped_names = digest64_more(returned.dropped_names,
                                               (const unsigned char *)record.name, NAME_SIZE);
        r->players.erase(name_key(record.name));
    }
    if (returned.dropped != e->quantity || returned.dropped_names != e->digest_before)
        note_problem(r, day_reason("the purge of ", d->season, d->day, " differs"));

    static Market board;
    static Market carried;
    board = days[at > 0 ? at - 1 : at].market;
    for (int k = 0; k < COMPANY_COUNT; k++)
        std::memcpy(board.companies[k].available, r->counts[k], sizeof r->counts[k]);
    league_apply_market(&board, &d->market, &carried);
    return_units(&carried, &returned);
    for (int k = 0; k < COMPANY_COUNT; k++)
        std::memcpy(r->counts[k], carried.companies[k].available, sizeof r->counts[k]);
}

int scored_equal(const Player *a, const Player *b) {
    if (a->cash != b->cash)
        return 0;
    for (int k = 0; k < COMPANY_COUNT; k++) {
        const Holding *x = &a->holdings[k];
        const Holding *y = &b->holdings[k];
        if (std::memcmp(x->held, y->held, sizeof x->held) != 0 ||
            x->short_shares != y->short_shares || x->short_price != y->short_price)
            return 0;
    }
    return 1;
}

// The end of a file: every replayed player against the board's report of it.
void compare_report(Replay *r, const ActivityFile *file, int at) {
    std::map<std::string, int> reported;
    for (const Player &record : file->records) {
        const std::string key = name_key(record.name);
        if (reported.count(key) != 0) {   // one player the board lists twice
            auto twice = r->players.find(key);
            if (twice != r->players.end())
                unverify(&twice->second, 0, TWO_RECORDS);
            continue;
        }
        reported[key] = 1;
        auto it = r->players.find(key);
        if (it == r->players.end()) {
            it = r->players.emplace(key, Replayed()).first;
            start_player(&it->second, &record, at, file->date, NO_HISTORY, 0);
            continue;
        }
        Replayed *p = &it->second;
        if (p->verified)
            bring_up(r, p, at);
        if (p->verified && !scored_equal(&p->record, &record))
            unverify(p, p->last_serial, DIFFERS);
        // The bookkeeping is the board's; a player no longer verified follows it whole.
        p->record = record;
        p->at = at;
        std::memcpy(p->date, file->date, DATE_SIZE);
        p->date[DATE_SIZE - 1] = '\0';
    }
    for (auto it = r->players.begin(); it != r->players.end();) {
        if (reported.count(it->first) != 0) {
            ++it;
            continue;
        }
        if (!r->repair_pending)
            note_problem(r,
                         day_reason("a player left ", file->season, file->day, " without a purge"));
        it = r->players.erase(it);
    }
    r->repair_pending = 0;
    if (r->counts_known) {
        if (std::memcmp(r->counts, file->available, sizeof r->counts) != 0)
            note_problem(r, day_reason("the available counts of ", file->season, file->day,
                                       " differ"));
    } else {
        std::memcpy(r->counts, file->available, sizeof r->counts);
        r->counts_known = 1;
    }
}

// The index of a file's day in `days`; for a baseline before any day of it, the place just
// before the day that follows it.
int file_position(const std::vector<VerifyDay> &days, const ActivityFile *file) {
    int at = index_of_day(days, file->season, file->day);
    if (at >= 0)
        return at;
    int next = following_day(days, file->season, file->day);
    return next >= 0 ? next - 1 : (int)days.size() - 1;
}

void begin(Replay *r, const ActivityFile *first, int at) {
    char reason[80];
    if (first->flags & ACTIVITY_FILE_BASELINE)
        std::snprintf(reason, sizeof reason, "%s", BEFORE_LEAGUE);
    else
        std::snprintf(reason, sizeof reason, "no activity before day %d", (int)first->day);
    for (const Player &record : first->records) {
        Replayed *p = &r->players[name_key(record.name)];
        start_player(p, &record, at, first->date, reason, 0);
    }
    std::memcpy(r->counts, first->available, sizeof r->counts);
    r->counts_known = 1;
}

// Replays one file after the first. 0, or -1 when the replay stopped in it.
int replay_file(Replay *r, const ActivityFile *before, const ActivityFile *file) {
    const std::vector<VerifyDay> &days = *r->days;
    const int next = following_day(days, before->season, before->day);
    if (next < 0 || days[next].season != file->season || days[next].day != file->day) {
        const int32_t season = next >= 0 ? days[next].season : file->season;
        const int32_t day = next >= 0 ? days[next].day : file->day;
        stop(r, day_reason("no activity for ", season, day, ""), 0);
        return -1;
    }
    int64_t serial = before->first_serial + (int64_t)before->entries.size();
    if (file->first_serial != serial) {
        stop(r, day_reason("no activity for ", file->season, file->day, ""), 0);
        return -1;
    }
    r->file_at = next;
    for (const ActivityEntry &e : file->entries) {
        if (e.serial != serial) {
            stop(r, day_reason("no activity for ", file->season, file->day, ""), 0);
            return -1;
        }
        serial++;
        if (e.type == ACTIVITY_DAY) {
            replay_day(r, before, &e);
            if (r->stopped)
                return -1;
        } else if (e.type == ACTIVITY_REPAIR) {
            r->repair_pending = 1;
        } else if (e.type == ACTIVITY_RESET) {
            r->players.clear();   // every player begins again from here
            // A reset gives every issue back whole; the file's end says what it is then.
            for (int c = 0; c < COMPANY_COUNT; c++)
                std::memcpy(r->counts[c], days[next].market.companies[c].total,
                            sizeof r->counts[c]);
            r->counts_known = 0;
        } else {
            replay_player_entry(r, &e);
        }
    }
    compare_report(r, file, next);
    return 0;
}

void fill_verdict(const Replay *r, const ActivityFile *newest, const ActivityFile *last,
                  BoardVerdict *verdict) {
    std::memcpy(verdict->tag, newest->tag, sizeof verdict->tag);
    verdict->season = last->season;
    verdict->day = last->day;
    verdict->problem = r->problem;
    verdict->players.clear();
    verdict->players.reserve(newest->records.size());
    std::map<std::string, int> listed;
    for (size_t i = 0; i < newest->records.size(); i++) {
        VerifiedPlayer v;
        v.record = newest->records[i];
        v.position = (int64_t)i;
        const std::string key = name_key(v.record.name);
        auto it = r->players.find(key);
        if (listed[key]++ != 0) {   // a second record of one name is never a second player
            v.verified = 0;
            v.failed_serial = 0;
            v.reason = TWO_RECORDS;
        } else if (r->stopped) {
            v.verified = 0;
            v.failed_serial =
                it != r->players.end() && !it->second.verified ? it->second.failed_serial : 0;
            v.reason = it != r->players.end() && !it->second.verified ? it->second.reason
                                                                      : r->problem;
        } else if (it == r->players.end()) {
            v.verified = 0;
            v.failed_serial = 0;
            v.reason = NO_HISTORY;
        } else {
            v.verified = it->second.verified;
            v.failed_serial = it->second.failed_serial;
            v.reason = it->second.reason;
            if (v.verified)
                v.record = it->second.record;
        }
        verdict->players.push_back(v);
    }
}

}   // namespace

int league_verify_board(const std::vector<VerifyDay> &days, const std::vector<ActivityFile> &files,
                        BoardVerdict *verdict) {
    if (files.empty())
        return -1;
    static Replay r;
    r.days = &days;
    r.day_of_date.clear();
    for (size_t i = 0; i < days.size(); i++)
        r.day_of_date[date_text(days[i].date)] = (int)i;
    r.players.clear();
    r.counts_known = 0;
    r.repair_pending = 0;
    r.file_at = 0;
    r.problem.clear();
    r.stopped = 0;

    const ActivityFile *last = &files[0];
    begin(&r, last, file_position(days, last));
    for (size_t k = 1; k < files.size(); k++) {
        if (replay_file(&r, last, &files[k]) != 0)
            break;
        last = &files[k];
    }
    fill_verdict(&r, &files.back(), last, verdict);
    return 0;
}
