// Player and holding records to and from their file images.
#include "common/player_file.h"

#include "common/fd_io.h"
#include "common/record_codec.h"

namespace {

// No offsets are stored, so the order and width of these reads are the file layout. With four
// kinds: 8 bytes of crash counts, 2 of splits, 8 of prices, 16 of held units, then 4 and 2 for the
// short sale, 40 in all.
void holding_get(FieldReader *r, Holding *h) {
    for (int k = 0; k < KIND_COUNT; k++)
        field_get16(r, &h->crash_count[k]);
    field_get16(r, &h->split_count);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get16(r, &h->last_price[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get32(r, &h->held[k]);
    field_get32(r, &h->short_shares);
    field_get16(r, &h->short_price);
}

// Mirrors holding_get field for field; a change made in only one of them would bring values back
// in the wrong fields.
void holding_put(FieldWriter *w, const Holding *h) {
    for (int k = 0; k < KIND_COUNT; k++)
        field_put16(w, h->crash_count[k]);
    field_put16(w, h->split_count);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put16(w, h->last_price[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put32(w, h->held[k]);
    field_put32(w, h->short_shares);
    field_put16(w, h->short_price);
}

// The fields before the holdings take 32 + 12 + 4 + 4 + 2 + 12 + 2 + 4 + 4 = 76 bytes; twelve
// holdings of 40 bytes bring the record to 556.
void player_get(FieldReader *r, Player *p) {
    field_get_text(r, p->name, NAME_SIZE);
    field_get_text(r, p->last_played, DATE_SIZE);
    field_get32(r, &p->reserved);
    field_get32(r, &p->time_used);
    field_get16(r, &p->calls_today);
    field_get_text(r, p->last_traded, DATE_SIZE);
    field_get16(r, &p->graphics_mode);
    field_get32(r, &p->net_worth);
    field_get32(r, &p->cash);
    for (int i = 0; i < COMPANY_COUNT; i++)
        holding_get(r, &p->holdings[i]);
}

void player_put(FieldWriter *w, const Player *p) {
    field_put_text(w, p->name, NAME_SIZE);
    field_put_text(w, p->last_played, DATE_SIZE);
    field_put32(w, p->reserved);
    field_put32(w, p->time_used);
    field_put16(w, p->calls_today);
    field_put_text(w, p->last_traded, DATE_SIZE);
    field_put16(w, p->graphics_mode);
    field_put32(w, p->net_worth);
    field_put32(w, p->cash);
    for (int i = 0; i < COMPANY_COUNT; i++)
        holding_put(w, &p->holdings[i]);
}

}   // namespace

int read_holding(int fd, Holding *holding) {
    unsigned char buffer[HOLDING_FILE_SIZE];
    int total = fd_total(fd_read_full(fd, buffer, HOLDING_FILE_SIZE));
    FieldReader r = {buffer, total, 0};
    holding_get(&r, holding);
    return total;
}

int write_holding(int fd, const Holding *holding) {
    unsigned char buffer[HOLDING_FILE_SIZE];
    // The writer is given no buffer size, so holding_put has to produce exactly HOLDING_FILE_SIZE
    // bytes to fill the image without overrunning it.
    FieldWriter w = {buffer, 0};
    holding_put(&w, holding);
    return fd_total(fd_write_full(fd, buffer, HOLDING_FILE_SIZE));
}

int read_player(int fd, Player *player) {
    unsigned char buffer[PLAYER_FILE_SIZE];
    int total = fd_total(fd_read_full(fd, buffer, PLAYER_FILE_SIZE));
    FieldReader r = {buffer, total, 0};
    // Decoding runs even after a short read, so *player is overwritten either way; callers compare
    // the returned total with PLAYER_FILE_SIZE before relying on it.
    player_get(&r, player);
    return total;
}

int write_player(int fd, const Player *player) {
    unsigned char buffer[PLAYER_FILE_SIZE];
    FieldWriter w = {buffer, 0};
    player_put(&w, player);
    return fd_total(fd_write_full(fd, buffer, PLAYER_FILE_SIZE));
}
