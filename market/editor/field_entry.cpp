// The editor's field entries and the in-place redraw of what they change.
#include "market/editor/field_entry.h"

#include <cstdio>
#include <cstring>

#include "common/market_file.h"
#include "market/editor/field_parse.h"
#include "market/screens/player_profile.h"
#include "market/screens/prompt_line.h"
#include "market/screens/session_events.h"
#include "market/screens/session_exit.h"
#include "market/terminal/terminal.h"

namespace {

// These ceilings go to ask_small as the inclusive upper bound over a fixed lower bound of 0. Each
// must fit int16_t, because field_number16 narrows an accepted number to that width.
const long TREND_MAX = 9;
const long MODE_MAX = 2;
const long TYPE_MAX = 2;

// Reads the answer to one prompt into line_buffer. An ending session event ends the session
// here; a five-minute warning leaves an empty answer.
void ask(const char *prompt) {
    // line_buffer is shared by every entry, so each answer has to be parsed before the next ask
    // overwrites it.
    show_prompt(prompt);
    input_line(line_buffer);
    // The event test looks at the raw line before any field rule sees it. A time warning must pass
    // it with 0, or the session would end before the comparison below could turn the warning into
    // an empty answer.
    if (check_input_event(line_buffer) != 0)
        end_session(SESSION_PLAYED);
    // Left in place, the marker would be parsed like typed text and could end up stored as a name.
    // Emptied, it makes the field functions return FIELD_EMPTY, so the old value stays.
    if (std::strcmp(line_buffer, MARK_TIME_WARNING) == 0)
        line_buffer[0] = '\0';
}

// Shows the message for a refused answer; 1 when the answer was stored.
int settle(int answer, const char *message) {
    // FIELD_EMPTY passes silently and also gives 0, so callers cannot tell it from a refusal. They
    // don't need to: in both cases the value is unchanged and there is nothing to redraw.
    if (answer == FIELD_REFUSED)
        show_error(message);
    return answer == FIELD_STORED;
}

// The lower bound 0 refuses negative amounts, and the upper bound keeps the number within the
// 32-bit field. *value is written only when the answer is accepted, so callers may pass the live
// field itself.
int ask_count(const char *prompt, const char *message, int32_t *value) {
    ask(prompt);
    return settle(field_number32(line_buffer, 0, FIELD_COUNT_MAX, value), message);
}

int ask_price(const char *prompt, const char *message, int16_t *value) {
    ask(prompt);
    return settle(field_number16(line_buffer, 0, FIELD_PRICE_MAX, value), message);
}

// high is the caller's limit for this field and must not exceed INT16_MAX.
int ask_small(const char *prompt, const char *message, long high, int16_t *value) {
    ask(prompt);
    return settle(field_number16(line_buffer, 0, high, value), message);
}

// Labels of values read from the files: a damaged value shows as blanks of the same width.
const char *trend_label(int trend) {
    // Each label is nine characters wide, with trailing blanks where needed, so that a label drawn
    // over another leaves no remains: "7 - Bull " fully covers "3 - Mixed".
    static const char *const LABELS[] = {
        "0 - Bear ", "1 - Bear ", "2 - Bear ", "3 - Mixed", "4 - Mixed",
        "5 - Mixed", "6 - Mixed", "7 - Bull ", "8 - Bull ", "9 - Bull ",
    };
    // The range test guards the array index. A trend of 12 from a damaged file yields nine blanks
    // instead of a read past the table.
    return trend >= 0 && trend <= 9 ? LABELS[trend] : "         ";
}

const char *type_label(int type) {
    // The labels are padded to eleven characters for the same reason as the trend labels: "Blue
    // Chip  " has to cover "Speculative".
    static const char *const LABELS[] = {"Speculative", "Mutual Fund", "Blue Chip  "};
    return type >= 0 && type <= 2 ? LABELS[type] : "           ";
}

// Moves to a value's place and resets the text attributes, so the put_text that follows does not
// inherit the colours of whatever was drawn last.
void redraw_at(int column, int row) {
    set_cursor(column, row);
    put_text(ESC "[0m");
}

}   // namespace

// --- player editor

int edit_player_name() {
    ask("Enter new player name: ");
    // The name goes straight into the edit buffer. Its length is the sole ground for refusal,
    // hence the single message.
    if (!settle(field_player_name(line_buffer, edit_player.name), "Error - Name too long!"))
        return 0;
    redraw_at(22, 2);
    // The stored name is blank-filled to 31 characters, so drawing all of it also wipes the tail
    // of a longer old name.
    put_text("%.31s", edit_player.name);
    return 1;
}

namespace {

// Both date entries run through here and differ in prompt, target field and screen row. An
// accepted date has exactly 11 characters, so it covers the old one without padding.
int edit_date(const char *prompt, char *date, int row) {
    ask(prompt);
    if (!settle(field_date(line_buffer, date), "Error - Illegal date!"))
        return 0;
    redraw_at(22, row);
    put_text("%.11s", date);
    return 1;
}

}   // namespace

int edit_player_last_played() {
    return edit_date("Enter new player game date: ", edit_player.last_played, 3);
}

int edit_player_last_traded() {
    return edit_date("Enter new player trade date: ", edit_player.last_traded, 4);
}

int edit_player_graphics_mode() {
    // The accepted range 0 to 2 is one digit wide, so the redraw needs no trailing blanks.
    if (!ask_small("Enter new player graphics mode (0-2): ", "Error - Illegal graphics mode!",
                   MODE_MAX, &edit_player.graphics_mode))
        return 0;
    redraw_at(21, 12);
    put_text("%d", edit_player.graphics_mode);
    return 1;
}

// --- holdings editor

int edit_player_money() {
    if (!ask_count("Enter new player money: ", "Error - Illegal money value!", &edit_player.cash))
        return 0;
    redraw_at(21, 11);
    // The trailing blanks cover the widest old amount: "$2147483647.00" takes 14 columns, while
    // "$0.00" with its ten blanks takes 15.
    put_text("$%ld.00          ", (long)edit_player.cash);
    return 1;
}

// The texts for one kind of holding. HOLDING_ENTRIES is indexed by kind, so its rows must stay in
// the order of the kind constants: options, common, preferred, bonds.
struct HoldingEntry {
    const char *not_traded;      // the company does not offer the kind
    const char *prompt;
    const char *message;
};

namespace {

// clang-format off
const HoldingEntry HOLDING_ENTRIES[KIND_COUNT] = {
    {"Error - That company does not offer options!", "Enter new options count: ",
     "Error - Illegal options quantity!"},
    {"Error - That company does not offer common stock!", "Enter new common shares count: ",
     "Error - Illegal common stock quantity!"},
    {"Error - That company does not offer preferred stock!", "Enter new preferred count: ",
     "Error - Illegal preferred quantity!"},
    {"Error - That company does not offer bonds!", "Enter new bond count: ",
     "Error - Illegal bond quantity!"},
};
// clang-format on

}   // namespace

int edit_player_holding(int kind, int company) {
    // Both indexes are checked before the references below are formed, since each one selects an
    // array element.
    if (kind < 0 || kind >= KIND_COUNT || company < 0 || company >= COMPANY_COUNT)
        return 0;
    const Company &c = market.companies[company];
    // The holding belongs to the edit buffer, while the company comes from the market in memory.
    // This entry changes the former and only reads the latter.
    Holding &h = edit_player.holdings[company];
    const HoldingEntry &entry = HOLDING_ENTRIES[kind];
    // A total of 0 marks a kind the company does not trade. Testing it here avoids prompting for a
    // count that could not apply.
    if (c.total[kind] == 0) {
        show_error(entry.not_traded);
        return 0;
    }
    // The results are joined with |= because || would skip the remaining prompts once one answer
    // had been stored. A refused or empty answer likewise does not stop the next question.
    int changed = ask_count(entry.prompt, entry.message, &h.held[kind]);
    if (kind == COMMON) {
        changed |= ask_count("Enter new short shares count: ",
                             "Error - Illegal short stock quantity!", &h.short_shares);
        changed |= ask_price("Enter new short shares price: ",
                             "Error - Illegal short shares price!", &h.short_price);
    }
    if (!changed)
        return 0;
    // The kind picks the row: options are on row 6, common on 7, preferred on 8 and bonds on 9.
    redraw_at(21, 6 + kind);
    // The common line is redrawn whole even if just one of its three values changed. Its first
    // price is the company's current market price, which this entry does not edit.
    if (kind == COMMON)
        put_text("%7ld  $%4d.00  %7ld  $%4d.00", (long)h.held[COMMON], c.price[COMMON][0],
                 (long)h.short_shares, h.short_price);
    else
        put_text("%7ld", (long)h.held[kind]);
    return 1;
}

// --- company editors

int edit_general_trend() {
    // The longest text, with a six-character number such as -32768, takes 69 bytes including the
    // terminator, so the buffer has room to spare.
    char prompt[96];
    std::snprintf(prompt, sizeof prompt,
                  "Current trend is %d, Enter new general trend (0=bear - 9=bull): ",
                  market.general_trend);
    // The current value is shown in the prompt itself, so this entry has no place on the upper
    // screen to redraw.
    return ask_small(prompt, "Error - Trend must be between 0 and 9!", TREND_MAX,
                     &market.general_trend);
}

int edit_company_name(int company) {
    if (company < 0 || company >= COMPANY_COUNT)
        return 0;
    // Company entries write directly into the market in memory, with no edit buffer in between, so
    // an accepted answer takes effect there at once.
    Company &c = market.companies[company];
    ask("Enter new company name: ");
    if (!settle(field_company_name(line_buffer, c.name), "Error - Name too long!"))
        return 0;
    redraw_at(21, 2);
    put_text("%.31s", c.name);
    return 1;
}

int edit_company_symbol(int company) {
    if (company < 0 || company >= COMPANY_COUNT)
        return 0;
    Company &c = market.companies[company];
    ask("Enter new company symbol: ");
    // The symbol must fill its three places exactly, so the redraw below always covers the old
    // one.
    if (!settle(field_symbol(line_buffer, c.symbol), "Error - Symbol must be 3 characters!"))
        return 0;
    redraw_at(21, 3);
    put_text("%.3s", c.symbol);
    return 1;
}

int edit_company_type(int company) {
    if (company < 0 || company >= COMPANY_COUNT)
        return 0;
    Company &c = market.companies[company];
    if (!ask_small("Enter new company type (0-2): ", "Error - Type must be between 0 and 2!",
                   TYPE_MAX, &c.company_type))
        return 0;
    redraw_at(21, 4);
    // The value has just been accepted as 0 to 2, so this finds a real label; the blank fallback
    // serves values read from files.
    put_text("%s", type_label(c.company_type));
    return 1;
}

// What one prompt of the company stocks editor stores into.
enum StockField {
    // A new value needs its own case in ask_stock_field. Without one, the default there returns 0
    // and the prompt is never shown.
    STOCK_TOTAL, STOCK_AVAILABLE, STOCK_PRICE, STOCK_INITIAL, STOCK_CONVERSION, STOCK_SPLIT,
    STOCK_BOND_VALUE, STOCK_TREND,
};

// One question of a stock entry. The field value decides which member of the company receives the
// answer and whether it is checked as a count, a price or a trend.
struct StockPrompt {
    int field;                   // StockField
    const char *prompt;
    const char *message;
};

namespace {

// The longest prompt sequence of a kind. A kind with more prompts needs a larger value here, or
// the table does not compile.
const int STOCK_PROMPTS_MAX = 6;

}   // namespace

// count must match the prompts filled in. Preferred stock has 5, so its sixth slot is zeroed; a
// count of 6 would take that slot as STOCK_TOTAL with a null prompt.
struct StockEntry {
    int count;
    StockPrompt prompts[STOCK_PROMPTS_MAX];
};

namespace {

// clang-format off
const StockEntry STOCK_ENTRIES[KIND_COUNT] = {
    {6,
     {{STOCK_TOTAL, "Enter new options total: ", "Error - Illegal options quantity!"},
      {STOCK_AVAILABLE, "Enter new available options count: ", "Error - Illegal options quantity!"},
      {STOCK_PRICE, "Enter new options current price: ", "Error - Illegal options price!"},
      {STOCK_INITIAL, "Enter new options initial price: ", "Error - Illegal options price!"},
      {STOCK_CONVERSION, "Enter new option conversion price: ",
       "Error - Illegal common shares price!"},
      {STOCK_TREND, "Enter new options trend (0=bear - 9=bull): ",
       "Error - Trend must be between 0 and 9!"}}},
    {6,
     {{STOCK_TOTAL, "Enter new common shares total: ", "Error - Illegal common stock quantity!"},
      {STOCK_AVAILABLE, "Enter new available shares count: ",
       "Error - Illegal common stock quantity!"},
      {STOCK_PRICE, "Enter new common shares current price: ",
       "Error - Illegal common shares price!"},
      {STOCK_INITIAL, "Enter new common shares initial price: ",
       "Error - Illegal common shares price!"},
      {STOCK_SPLIT, "Enter new stock split price: ", "Error - Illegal common shares price!"},
      {STOCK_TREND, "Enter new common trend (0=bear - 9=bull): ",
       "Error - Trend must be between 0 and 9!"}}},
    {5,
     {{STOCK_TOTAL, "Enter new preferred shares total: ",
       "Error - Illegal preferred stock quantity!"},
      {STOCK_AVAILABLE, "Enter new available preferred count: ",
       "Error - Illegal preferred stock quantity!"},
      {STOCK_PRICE, "Enter new preferred current price: ",
       "Error - Illegal preferred shares price!"},
      {STOCK_INITIAL, "Enter new preferred initial price: ",
       "Error - Illegal preferred shares price!"},
      {STOCK_TREND, "Enter new preferred trend (0=bear - 9=bull): ",
       "Error - Trend must be between 0 and 9!"}}},
    {6,
     {{STOCK_TOTAL, "Enter new bond total: ", "Error - Illegal bond quantity!"},
      {STOCK_AVAILABLE, "Enter new available bond count: ", "Error - Illegal bond quantity!"},
      {STOCK_PRICE, "Enter new bond current price: ", "Error - Illegal bond price!"},
      {STOCK_INITIAL, "Enter new bond initial price: ", "Error - Illegal bond price!"},
      {STOCK_BOND_VALUE, "Enter new bond guaranteed value: ", "Error - Illegal bond price!"},
      {STOCK_TREND, "Enter new bonds trend (0=bear - 9=bull): ",
       "Error - Trend must be between 0 and 9!"}}},
};
// clang-format on

int ask_stock_field(const StockPrompt &p, int kind, Company &c) {
    // The per-kind fields are indexed by kind, whereas the conversion, split and bond values exist
    // once per company. The prompt table ties those three to options, common and bonds
    // respectively.
    switch (p.field) {
    case STOCK_TOTAL:      return ask_count(p.prompt, p.message, &c.total[kind]);
    case STOCK_AVAILABLE:  return ask_count(p.prompt, p.message, &c.available[kind]);
    // Element 0 of the price row is the one shown as the current price, here and in the holdings
    // line.
    case STOCK_PRICE:      return ask_price(p.prompt, p.message, &c.price[kind][0]);
    case STOCK_INITIAL:    return ask_price(p.prompt, p.message, &c.initial_price[kind]);
    case STOCK_CONVERSION: return ask_price(p.prompt, p.message, &c.conversion_price);
    case STOCK_SPLIT:      return ask_price(p.prompt, p.message, &c.split_price);
    case STOCK_BOND_VALUE: return ask_price(p.prompt, p.message, &c.bond_value);
    case STOCK_TREND:      return ask_small(p.prompt, p.message, TREND_MAX, &c.trend[kind]);
    default:               return 0;
    }
}

// The kind's line of the company profile with its start, split and trend columns.
void redraw_stock_line(int kind, const Company &c) {
    redraw_at(21, 6 + kind);
    // Only common stock has a split price. The other kinds print 12 blanks there, the 8 columns of
    // an amount plus a gap of 2 on either side, which keeps the trend in the same column on every
    // line.
    if (kind == COMMON)
        put_text("%7ld  %7ld  $%4d.00  $%4d.00  $%4d.00  %s", (long)c.total[kind],
                 (long)c.available[kind], c.price[kind][0], c.initial_price[kind], c.split_price,
                 trend_label(c.trend[kind]));
    else
        put_text("%7ld  %7ld  $%4d.00  $%4d.00            %s", (long)c.total[kind],
                 (long)c.available[kind], c.price[kind][0], c.initial_price[kind],
                 trend_label(c.trend[kind]));
    // The option conversion price and the guaranteed bond value sit below the stock lines at
    // column 30, so they need cursor moves of their own.
    if (kind == OPTIONS) {
        redraw_at(30, 11);
        put_text("$%4d.00", c.conversion_price);
    } else if (kind == BONDS) {
        redraw_at(30, 12);
        put_text("$%4d.00", c.bond_value);
    }
}

}   // namespace

int edit_company_stock(int kind, int company) {
    if (kind < 0 || kind >= KIND_COUNT || company < 0 || company >= COMPANY_COUNT)
        return 0;
    Company &c = market.companies[company];
    const StockEntry &entry = STOCK_ENTRIES[kind];
    int changed = 0;
    // Each accepted answer is stored immediately, so a later refusal does not undo earlier ones.
    // The line is redrawn once, after the last prompt.
    for (int i = 0; i < entry.count; i++)
        changed |= ask_stock_field(entry.prompts[i], kind, c);
    if (changed)
        redraw_stock_line(kind, c);
    return changed;
}
