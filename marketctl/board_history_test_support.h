// A board's history as the game makes it, for the replay's tests and benchmark: sessions
// that start (a new portfolio and its gifts, margin calls), trade, buy reports and end, each
// change noted as the game notes it and saved as its save does (catching up on days applied
// meanwhile, the trade checked against the board's counts by then), and league days applied
// with the game's own daily rewrite of market.plr. Each applied day first seals the day it
// leaves into an ActivityFile, as the board does. Works in the current directory.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/default_market.h"
#include "common/league/activity_file.h"
#include "common/league/league_apply.h"
#include "common/market_file.h"
#include "common/player_file.h"
#include "common/player_update.h"
#include "market/rules/broker_fee.h"
#include "market/rules/margin_rules.h"
#include "market/rules/net_worth.h"
#include "market/rules/portfolio.h"
#include "market/rules/trade_rules.h"
#include "market/simulation/daily_update.h"
#include "marketctl/league_verify.h"

namespace history {

inline void set_text(char *field, int width, const char *text) {
    std::memset(field, 0, (size_t)width);
    std::memcpy(field, text, strnlen(text, (size_t)width - 1));
}

// The date of the index-th day of 2027 (1: Jan 01 2027), from the C library's calendar.
inline std::string date_of(int index) {
    struct tm day;
    std::memset(&day, 0, sizeof day);
    day.tm_year = 2027 - 1900;
    day.tm_mday = index;
    day.tm_hour = 12;
    (void)timegm(&day);
    char date[32];
    std::strftime(date, sizeof date, "%b %d %Y", &day);
    return date;
}

// `count` published days of season 1 from the built-in market, each the game's daily update
// of the one before, dated from date_of(first_date) on. `events`, when given, may change a
// day's market after its update (a split, a crash, a price) before the next is made from it.
inline std::vector<VerifyDay> published_days(int count, int first_date, unsigned seed,
                                             void (*events)(int day, Market *image) = nullptr) {
    Market saved = market;
    set_default_market();
    std::srand(seed);
    std::vector<VerifyDay> days;
    for (int n = 1; n <= count; n++) {
        update_market_on(date_of(first_date + n - 1).c_str(), true);
        if (events != nullptr)
            events(n, &market);
        VerifyDay d;
        std::memset(&d, 0, sizeof d);
        d.season = 1;
        d.day = n;
        d.sequence = n;
        set_text(d.date, DATE_SIZE, date_of(first_date + n - 1).c_str());
        d.market = market;
        days.push_back(d);
    }
    market = saved;
    return days;
}

struct Session {
    Player record;
    Market image;   // the session's market as read, and as its last save left it
    Market base;    // the image as last read or saved: what the session changed is the rest
    char record_date[DATE_SIZE];
    std::vector<ActivityEntry> waiting;
    int wiped_out;
};

struct Board {
    char tag[LEAGUE_TAG_SIZE];
    Market market;   // market.dat
    std::vector<Player> records;
    std::vector<ActivityEntry> log;
    size_t sealed;   // entries in sealed files
    int64_t next_serial;
    int32_t season;
    int32_t day;   // the day applied last (0 before the first)
    std::vector<ActivityFile> files;
    const std::vector<VerifyDay> *days;
};

inline void write_records(const std::vector<Player> &records) {
    int fd = open("market.plr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (const Player &p : records)
        (void)write_player(fd, &p);
    close(fd);
}

inline std::vector<Player> read_records() {
    std::vector<Player> records;
    int fd = open("market.plr", O_RDONLY);
    Player p;
    while (fd >= 0 && read_player(fd, &p) == PLAYER_FILE_SIZE)
        records.push_back(p);
    if (fd >= 0)
        close(fd);
    return records;
}

// A board before its first league day: its own market dated `date`, its players.
inline void board_begin(Board *b, const char *tag, const std::vector<VerifyDay> *days,
                        const Market &own, const std::vector<Player> &records) {
    set_text(b->tag, LEAGUE_TAG_SIZE, tag);
    b->market = own;
    b->records = records;
    b->log.clear();
    b->sealed = 0;
    b->next_serial = 1;
    b->season = 1;
    b->day = 0;
    b->files.clear();
    b->days = days;
}

inline void add_entry(Board *b, ActivityEntry e) {
    e.serial = b->next_serial++;
    e.season = b->season;
    e.day = b->day;
    b->log.push_back(e);
}

// The day the board is leaving, sealed.
inline void seal(Board *b) {
    ActivityFile f;
    std::memset(f.league, 0, sizeof f.league);
    set_text(f.league, LEAGUE_NAME_SIZE, "Test League");
    std::memcpy(f.tag, b->tag, sizeof f.tag);
    f.season = b->season;
    f.day = b->day;
    f.sequence = b->day;
    std::memcpy(f.date, b->market.last_update, DATE_SIZE);
    f.flags = b->day == 0 ? ACTIVITY_FILE_BASELINE : 0;
    f.first_serial = b->sealed < b->log.size() ? b->log[b->sealed].serial : b->next_serial;
    for (int c = 0; c < COMPANY_COUNT; c++)
        std::memcpy(f.available[c], b->market.companies[c].available, sizeof f.available[c]);
    f.entries.assign(b->log.begin() + (long)b->sealed, b->log.end());
    f.records = b->records;
    std::memset(f.key_id, 0, sizeof f.key_id);
    b->sealed = b->log.size();
    b->files.push_back(f);
}

// The next published day applied as league_import applies it: sealed, the market made the
// board's own, market.plr rewritten by the game's daily rewrite, the units it returns.
inline void apply_day(Board *b) {
    seal(b);
    const VerifyDay *d = &(*b->days)[(size_t)b->day];
    Market before = b->market;
    league_apply_market(&before, &d->market, &b->market);
    write_records(b->records);
    Market saved = market;
    market = b->market;
    ReturnedUnits returned;
    int64_t size = 0;
    int rc = prepare_player_rewrite(d->date, before.last_update, &returned, &size);
    if (rc == REWRITE_READY)
        (void)rename("market.tmp", "market.plr");
    return_units(&market, &returned);
    b->market = market;
    market = saved;
    b->records = read_records();
    b->day = d->day;
    b->season = d->season;
    ActivityEntry e;
    activity_entry_begin(&e, ACTIVITY_DAY);
    e.quantity = (int32_t)returned.dropped;
    e.digest_before = returned.dropped_names;
    std::memcpy(e.record_date, d->date, DATE_SIZE);
    std::memcpy(e.price_date, d->date, DATE_SIZE);
    add_entry(b, e);
}

inline int find_record(const Board *b, const char *name) {
    for (size_t i = 0; i < b->records.size(); i++)
        if (strncasecmp(b->records[i].name, name, NAME_SIZE) == 0)
            return (int)i;
    return -1;
}

inline void note(Session *s, int type, int company, int kind, int32_t quantity, int32_t price) {
    ActivityEntry e;
    activity_entry_begin(&e, type);
    std::memcpy(e.name, s->record.name, NAME_SIZE);
    e.company = (int16_t)company;
    e.kind = (int16_t)kind;
    e.quantity = quantity;
    e.price = price;
    e.cash = s->record.cash;
    std::memcpy(e.record_date, s->record_date, DATE_SIZE);
    std::memcpy(e.price_date, s->image.last_update, DATE_SIZE);
    s->waiting.push_back(e);
}

inline void new_portfolio(Session *s, const char *name) {
    fresh_portfolio(&s->record, name, &s->image);
    note(s, ACTIVITY_NEW_PLAYER, -1, -1, 0, 0);
    for (int g = 0; g < OPENING_GIFT_COUNT; g++) {
        const OpeningGift *gift = &OPENING_GIFTS[g];
        int32_t shares = opening_gift(&s->record, gift->company, &s->image.companies[gift->company],
                                      gift->cash_instead);
        note(s, ACTIVITY_GIFT, gift->company, COMMON, shares, shares ? 0 : gift->cash_instead);
    }
}

// The margin calls at a session's start, in the game's order.
inline void margin_calls(Session *s) {
    int64_t due = 0;
    int called = 0;
    for (int i = 0; i < COMPANY_COUNT; i++) {
        Company *c = &s->image.companies[i];
        Holding *h = &s->record.holdings[i];
        if (!margin_call_applies(c, h))
            continue;
        called = 1;
        int32_t shares = h->short_shares;
        due += margin_buy_back(c, h, &s->record.cash);
        note(s, ACTIVITY_MARGIN_BUY_BACK, i, COMMON, shares, c->price[COMMON][0]);
        for (int j = 0; j < COMPANY_COUNT && s->record.cash < due; j++)
            for (int k = 0; k < KIND_COUNT; k++) {
                Company *other = &s->image.companies[j];
                int32_t sold = margin_sale(other, &s->record.holdings[j], k, &s->record.cash);
                if (sold > 0)
                    note(s, ACTIVITY_MARGIN_SALE, j, k, sold, other->price[k][0]);
            }
    }
    if (!called)
        return;
    s->wiped_out = margin_settle(&s->record.cash, due);
    note(s, ACTIVITY_MARGIN_SALE, -1, -1, 0, 0);
}

inline Session start(Board *b, const char *name) {
    Session s;
    std::memset(&s.record, 0, sizeof s.record);
    s.image = b->market;
    s.base = b->market;
    std::memcpy(s.record_date, b->market.last_update, DATE_SIZE);
    s.wiped_out = 0;
    int at = find_record(b, name);
    if (at < 0) {
        new_portfolio(&s, name);
    } else {
        s.record = b->records[(size_t)at];
        int64_t margin = 0;
        for (const Holding &h : s.record.holdings)
            margin += ((int64_t)h.short_shares * h.short_price) / 2;
        if ((int64_t)s.record.net_worth + margin <= 99) {
            give_back_holdings(&s.record, &s.image);
            new_portfolio(&s, name);
        }
    }
    margin_calls(&s);
    return s;
}

// A save: the days applied since the record was read given to it, the trade (kind -1: the
// session end) checked against the board's counts with the session's own changes, then the
// waiting entries and the save's own. Returns the quantity traded.
inline int32_t save(Board *b, Session *s, int kind, int security, int company, int32_t quantity) {
    const std::vector<VerifyDay> &days = *b->days;
    for (const VerifyDay &d : days) {
        if (date_day_number(d.date) <= date_day_number(s->record_date) ||
            date_day_number(d.date) > date_day_number(b->market.last_update))
            continue;
        update_player_record(&s->record, &d.market, d.date, s->record_date);
        std::memcpy(s->record_date, d.date, DATE_SIZE);
    }
    Market merged = b->market;
    for (int c = 0; c < COMPANY_COUNT; c++)
        for (int k = 0; k < KIND_COUNT; k++)
            merged.companies[c].available[k] += s->image.companies[c].available[k] -
                                                s->base.companies[c].available[k];
    if (kind >= 0) {
        Company check = s->image.companies[company];
        std::memcpy(check.available, merged.companies[company].available, sizeof check.available);
        int32_t maximum = 0;
        if (trade_limit(kind, security, &check, &s->record.holdings[company], s->record.cash,
                        &maximum) != nullptr)
            maximum = 0;
        if (quantity > maximum)
            quantity = maximum;
        if (quantity > 0)
            trade_apply(kind, security, &check, &s->record.holdings[company], &s->record.cash,
                        quantity);
        std::memcpy(merged.companies[company].available, check.available, sizeof check.available);
        static const int TYPES[TRADE_KIND_COUNT] = {ACTIVITY_BUY, ACTIVITY_SELL, ACTIVITY_BUY_BACK,
                                                    ACTIVITY_SHORT_SALE, ACTIVITY_EXERCISE};
        const Company *c = &s->image.companies[company];
        int k = kind == TRADE_BUY || kind == TRADE_SELL ? security
                : kind == TRADE_OPTION                  ? OPTIONS
                                                        : COMMON;
        note(s, TYPES[kind], company, k, quantity > 0 ? quantity : 0,
             kind == TRADE_OPTION ? c->conversion_price : c->price[k][0]);
    } else {
        note(s, ACTIVITY_SESSION_END, -1, -1, 0, 0);
    }
    for (ActivityEntry &e : s->waiting)
        add_entry(b, e);
    s->waiting.clear();
    Player saved;
    activity_record_as_saved(&s->record, b->market.last_update, net_worth_at(&s->record, &s->image),
                             &saved);
    int at = find_record(b, s->record.name);
    if (at < 0)
        b->records.push_back(saved);
    else
        b->records[(size_t)at] = saved;
    for (int c = 0; c < COMPANY_COUNT; c++)
        std::memcpy(b->market.companies[c].available, merged.companies[c].available,
                    sizeof merged.companies[c].available);
    s->image = b->market;
    s->base = b->market;
    return quantity;
}

inline int32_t trade(Board *b, Session *s, int kind, int security, int company, int32_t quantity) {
    return save(b, s, kind, security, company, quantity);
}

// `count` reports bought one after another, while the cash pays them.
inline void reports(Session *s, int company, int count) {
    int bought = 0;
    while (bought < count && broker_fees_payable(s->record.cash, 1)) {
        s->record.cash -= BROKER_FEE;
        bought++;
    }
    if (bought > 0)
        note(s, ACTIVITY_REPORT, company, -1, bought, BROKER_FEE);
}

inline void end(Board *b, Session *s) {
    (void)save(b, s, -1, 0, 0, 0);
}

}   // namespace history
