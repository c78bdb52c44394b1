// The records of the game's data files, as they are held in memory.
//
// In memory these are plain, naturally aligned structs; on file every field follows the
// previous one with nothing between them, little-endian. Never write a struct with one
// write or memcpy: the transfers in market_file.h, player_file.h and time_controls_file.h
// move each record byte for byte as the tables beside them say.
#pragma once

#include <cstdint>

enum SecurityKind {     // index of every per-security array, always in this order
    OPTIONS   = 0,
    COMMON    = 1,
    PREFERRED = 2,
    BONDS     = 3,
};
constexpr int KIND_COUNT = 4;

enum CompanyType {
    SPECULATIVE = 0,
    MUTUAL_FUND = 1,
    BLUE_CHIP   = 2,
};

constexpr int COMPANY_COUNT   = 12;
constexpr int HISTORY_LINES   = 6;
constexpr int HISTORY_WIDTH   = 80;  // 79 characters and a NUL
constexpr int PRICE_DAYS      = 10;
constexpr int DATE_SIZE       = 12;  // "Jan 01 1900" and a NUL
constexpr int NAME_SIZE       = 32;  // 31 characters and a NUL
constexpr int SYMBOL_SIZE     = 4;   // 3 characters and a NUL
constexpr int CLASS_COUNT     = 8;   // access classes of the time controls
constexpr int PERIOD_COUNT    = 8;   // periods of the day of the time controls

constexpr int COMPANY_FILE_SIZE       = 662;
constexpr int MARKET_HEADER_SIZE      = 14;
constexpr int MARKET_FILE_SIZE        = 7958;
constexpr int HOLDING_FILE_SIZE       = 40;
constexpr int PLAYER_FILE_SIZE        = 556;
constexpr int TIME_PERIOD_FILE_SIZE   = 20;
constexpr int TIME_CONTROLS_FILE_SIZE = 232;

static_assert(MARKET_HEADER_SIZE + COMPANY_COUNT * COMPANY_FILE_SIZE == MARKET_FILE_SIZE, "market.dat");
static_assert(76 + COMPANY_COUNT * HOLDING_FILE_SIZE == PLAYER_FILE_SIZE, "market.plr");
static_assert(72 + PERIOD_COUNT * TIME_PERIOD_FILE_SIZE == TIME_CONTROLS_FILE_SIZE, "market.tim");

extern const char NEVER_DATE[DATE_SIZE];   // "Jan 01 1900": a fresh market, a new player

// One company and its four securities (662 bytes on file).
//   at  size  field
//    0     4  symbol
//    4    32  name
//   36   480  history, 6 lines of 80
//  516     2  company_type
//  518     8  crash_flag[4]
//  526     2  split_flag
//  528    16  total[4]
//  544    16  available[4]
//  560     8  initial_price[4]
//  568    80  price[4][10], kind by kind, day 0 (today) first
//  648     8  trend[4]
//  656     2  conversion_price
//  658     2  split_price
//  660     2  bond_value
struct Company {
    char    symbol[SYMBOL_SIZE];                   // exchange symbol, "IGM"
    char    name[NAME_SIZE];                       // 1 to 31 characters
    char    history[HISTORY_LINES][HISTORY_WIDTH]; // descriptive text, empty lines allowed
    int16_t company_type;                          // CompanyType
    int16_t crash_flag[KIND_COUNT];                // 1: crashed in the last priced daily update
    int16_t split_flag;                            // 1: split 2 for 1 in the last priced daily update
    int32_t total[KIND_COUNT];                     // units issued; 0 = kind not offered
    int32_t available[KIND_COUNT];                 // units no player holds
    int16_t initial_price[KIND_COUNT];             // dollars; restored after a crash
    int16_t price[KIND_COUNT][PRICE_DAYS];         // dollars; [k][0] today, [k][d] d updates ago
    int16_t trend[KIND_COUNT];                     // 0 (bear) upwards; 0-7 from the update, 0-9 editor
    int16_t conversion_price;                      // dollars an option holder pays per common share
    int16_t split_price;                           // common price at which the stock splits
    int16_t bond_value;                            // dollars a bond pays at least at maturity
};

// The whole of market.dat (7958 bytes): a 14-byte header and twelve companies.
//   at  size  field
//    0    12  last_update
//   12     2  general_trend
//   14  7944  companies[12], company i at 14 + 662 i
struct Market {
    char    last_update[DATE_SIZE];      // date of the last daily update, "%b %d %Y"
    int16_t general_trend;               // 0 (bear) to 9 (bull)
    Company companies[COMPANY_COUNT];    // fixed order of the built-in set
};

// A player's position in one company (40 bytes on file, 44 in memory).
//   at  size  field
//    0     8  crash_count[4]
//    8     2  split_count
//   10     8  last_price[4]
//   18    16  held[4]
//   34     4  short_shares
//   38     2  short_price
struct Holding {
    int16_t crash_count[KIND_COUNT];     // crashes not yet reported to the player
    int16_t split_count;                 // splits not yet reported to the player
    int16_t last_price[KIND_COUNT];      // dollars, when the player's last session ended
    int32_t held[KIND_COUNT];            // units owned
    int32_t short_shares;                // common shares sold short
    int16_t short_price;                 // dollars, common price of the short sale
};

// One player's record in market.plr (556 bytes on file).
//   at  size  field
//    0    32  name
//   32    12  last_played
//   44     4  reserved
//   48     4  time_used
//   52     2  calls_today
//   54    12  last_traded
//   66     2  graphics_mode
//   68     4  net_worth
//   72     4  cash
//   76   480  holdings[12], holding i at 76 + 40 i
struct Player {
    char    name[NAME_SIZE];             // the caller's name; compared without case
    char    last_played[DATE_SIZE];      // date of the last session
    int32_t reserved;                    // seconds after midnight when the last session was booked
    int32_t time_used;                   // seconds played on the day of last_played
    int16_t calls_today;                 // sessions on the day of last_played
    char    last_traded[DATE_SIZE];      // date of the last session with a trade
    int16_t graphics_mode;               // 0 plain ASCII, 1 CP437 lines, 2 CP437 and colour
    int32_t net_worth;                   // dollars at the end of the last session
    int32_t cash;                        // dollars
    Holding holdings[COMPANY_COUNT];     // one per company, market order
};

// One period of the day in market.tim (20 bytes on file).
//   at  size  field
//    0     4  start
//    4    16  limit[8]
struct TimePeriod {
    int32_t start;                       // seconds after local midnight
    int16_t limit[CLASS_COUNT];          // minutes per session for each class; 0 = may not play now
};

// The whole of market.tim (232 bytes on file).
//   at  size  field
//    0     4  sysop_start
//    4     4  sysop_end
//    8    16  level[8]
//   24    16  day_time[8]
//   40    16  day_calls[8]
//   56    16  wait[8]
//   72   160  periods[8], period p at 72 + 20 p
struct TimeControls {
    int32_t    sysop_start;              // seconds after local midnight
    int32_t    sysop_end;                // seconds after local midnight
    int16_t    level[CLASS_COUNT];       // lowest access level of each class
    int16_t    day_time[CLASS_COUNT];    // minutes per day; 0 = no limit
    int16_t    day_calls[CLASS_COUNT];   // sessions per day; 0 = no limit
    int16_t    wait[CLASS_COUNT];        // minutes between sessions; 0 = no wait
    TimePeriod periods[PERIOD_COUNT];    // increasing start; period 0 from midnight
};
