// The caller's record at start-up: found by name, renewed when wiped out, or created.
#include "market/session/player_lookup.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "common/file_access.h"
#include "common/market_file.h"
#include "common/patient_open.h"
#include "common/player_scan.h"
#include "market/rules/portfolio.h"
#include "market/screens/prompt_line.h"
#include "market/screens/session_state.h"
#include "market/terminal/terminal.h"
#include "market/trading/session_activity.h"
#include "market/trading/shared_data.h"

int player_wiped_out(const Player *record) {
    int64_t margin = 0;
    for (int k = 0; k < COMPANY_COUNT; k++) {
        const Holding *h = &record->holdings[k];
        margin += ((int64_t)h->short_shares * h->short_price) / 2;
    }
    return (int64_t)record->net_worth + margin <= 99;
}

void return_holdings(const Player *record) {
    give_back_holdings(record, &market);
}

void new_portfolio(Player *record) {
    fresh_portfolio(record, caller_name, &market);
    if (record == &player)
        session_activity_note(ACTIVITY_NEW_PLAYER, -1, -1, 0, 0);
    for (int g = 0; g < OPENING_GIFT_COUNT; g++) {
        const OpeningGift *gift = &OPENING_GIFTS[g];
        const int32_t shares = opening_gift(record, gift->company, &market.companies[gift->company],
                                            gift->cash_instead);
        if (record == &player)
            session_activity_note(ACTIVITY_GIFT, gift->company, COMMON, shares,
                                  shares != 0 ? 0 : gift->cash_instead);
    }
}

namespace {

// Upper-cases a stored name in place; a damaged name without its terminator is taken as
// 31 characters and its last byte is left as it is.
void name_upper_case(char *name) {
    for (int i = 0; i < NAME_SIZE - 1 && name[i] != '\0'; i++)
        name[i] = (char)std::toupper((unsigned char)name[i]);
}

// Reads records until the caller's; 1 found (into *found), 0 not in the file, -1 when the
// file could not be read to its end. Leaves player_position at the record found, or at the
// end of the last whole record (untouched on -1). Only the name field of the other records
// is looked at.
int lookup_scan(int fd, Player *found) {
    static PlayerScan scan;
    NameKey key;
    name_key_make(&key, caller_name);
    player_scan_begin(&scan, fd);
    int64_t position;
    int rc = player_scan_find(&scan, &key, found, &position);
    if (rc == SCAN_FAILED)
        return -1;
    // The caller's name is upper-cased as soon as it is compared with a stored one: the
    // first player of an empty file keeps the board's spelling.
    if (rc == SCAN_RECORD || player_scan_position(&scan) > 0)
        upper_case(caller_name);
    if (rc == SCAN_END) {
        player_position = player_scan_position(&scan);
        return 0;
    }
    player_position = position;
    name_upper_case(found->name);
    return 1;
}

}   // namespace

int find_or_create_player() {
    FileHandle file;
    file_init(&file, "market.plr");
    if (file_open_patiently(&file, FILE_READ, 1, 1) != 0)
        return LOOKUP_NO_FILE;

    static Player found;
    int rc;
    int scanned = lookup_scan(file.fd, &found);
    shared_data_note_player_file(file.fd);
    if (scanned < 0) {
        // A caller whose record could not be read is no new player: a new portfolio saved
        // at the end would take the place of the record the read missed.
        rc = LOOKUP_NO_FILE;
    } else if (scanned == 1) {
        player = found;
        player_loaded = 1;
        rc = LOOKUP_FOUND;
        if (player_wiped_out(&player)) {
            put_text(" Notice, you are wiped out. Creating new portfolio...");
            return_holdings(&player);
            // The new portfolio is in place before the prompt, so that a caller who hangs
            // up there leaves a market and a record that agree.
            new_portfolio(&player);
            rc = LOOKUP_WIPED_OUT;
        }
    } else {
        std::memset(&player, 0, sizeof player);
        player.graphics_mode = 0;
        new_portfolio(&player);
        player_loaded = 1;
        rc = LOOKUP_NEW;
    }
    file_close(&file);
    if (rc == LOOKUP_WIPED_OUT) {
        wait_for_enter();
        erase_chars(53);
    }
    return rc;
}
