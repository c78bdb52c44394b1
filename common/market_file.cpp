// Company and market records to and from their file images.
#include "common/market_file.h"

#include "common/fd_io.h"
#include "common/record_codec.h"

namespace {

// The order of these calls is the file format: the reader moves on by each field's width and no
// offsets are written down. company_put must make the same steps in the same order, or every field
// after the first difference is misread.
void company_get(FieldReader *r, Company *c) {
    field_get_text(r, c->symbol, SYMBOL_SIZE);
    field_get_text(r, c->name, NAME_SIZE);
    for (int line = 0; line < HISTORY_LINES; line++)
        field_get_text(r, c->history[line], HISTORY_WIDTH);
    field_get16(r, &c->company_type);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get16(r, &c->crash_flag[k]);
    field_get16(r, &c->split_flag);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get32(r, &c->total[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get32(r, &c->available[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get16(r, &c->initial_price[k]);
    // Prices are stored kind by kind, with all the days of one kind together before the next kind
    // begins.
    for (int k = 0; k < KIND_COUNT; k++)
        for (int day = 0; day < PRICE_DAYS; day++)
            field_get16(r, &c->price[k][day]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_get16(r, &c->trend[k]);
    field_get16(r, &c->conversion_price);
    field_get16(r, &c->split_price);
    field_get16(r, &c->bond_value);
}

// The writer is given no buffer size, so the caller's buffer must hold COMPANY_FILE_SIZE bytes. A
// new field needs that constant and MARKET_FILE_SIZE raised to match, and the same step in
// company_get.
void company_put(FieldWriter *w, const Company *c) {
    field_put_text(w, c->symbol, SYMBOL_SIZE);
    field_put_text(w, c->name, NAME_SIZE);
    for (int line = 0; line < HISTORY_LINES; line++)
        field_put_text(w, c->history[line], HISTORY_WIDTH);
    field_put16(w, c->company_type);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put16(w, c->crash_flag[k]);
    field_put16(w, c->split_flag);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put32(w, c->total[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put32(w, c->available[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put16(w, c->initial_price[k]);
    for (int k = 0; k < KIND_COUNT; k++)
        for (int day = 0; day < PRICE_DAYS; day++)
            field_put16(w, c->price[k][day]);
    for (int k = 0; k < KIND_COUNT; k++)
        field_put16(w, c->trend[k]);
    field_put16(w, c->conversion_price);
    field_put16(w, c->split_price);
    field_put16(w, c->bond_value);
}

// A 14-byte head, the date and the general trend, comes before the companies: 14 + 12 * 662 = 7958
// bytes.
void market_get(FieldReader *r, Market *m) {
    field_get_text(r, m->last_update, DATE_SIZE);
    field_get16(r, &m->general_trend);
    for (int i = 0; i < COMPANY_COUNT; i++)
        company_get(r, &m->companies[i]);
}

void market_put(FieldWriter *w, const Market *m) {
    field_put_text(w, m->last_update, DATE_SIZE);
    field_put16(w, m->general_trend);
    for (int i = 0; i < COMPANY_COUNT; i++)
        company_put(w, &m->companies[i]);
}

}   // namespace

int read_company(int fd, Company *company) {
    unsigned char buffer[COMPANY_FILE_SIZE];
    int total = fd_total(fd_read_full(fd, buffer, COMPANY_FILE_SIZE));
    // The reader is limited to the bytes that arrived, not to the buffer's size, since the rest of
    // the buffer is uninitialised and must not reach *company.
    FieldReader r = {buffer, total, 0};
    company_get(&r, company);
    return total;
}

int write_company(int fd, const Company *company) {
    unsigned char buffer[COMPANY_FILE_SIZE];
    FieldWriter w = {buffer, 0};
    company_put(&w, company);
    return fd_total(fd_write_full(fd, buffer, COMPANY_FILE_SIZE));
}

// After a short read the image mixes new leading fields with old later ones, so a caller must
// compare the result with MARKET_FILE_SIZE before relying on it.
int read_market(int fd, Market *image) {
    unsigned char buffer[MARKET_FILE_SIZE];
    int total = fd_total(fd_read_full(fd, buffer, MARKET_FILE_SIZE));
    FieldReader r = {buffer, total, 0};
    market_get(&r, image);
    return total;
}

int write_market(int fd, const Market *image) {
    unsigned char buffer[MARKET_FILE_SIZE];
    // The whole image is encoded in memory first, so the descriptor sees one run of bytes and not
    // one write per field.
    FieldWriter w = {buffer, 0};
    market_put(&w, image);
    return fd_total(fd_write_full(fd, buffer, MARKET_FILE_SIZE));
}

void market_encode(const Market *image, unsigned char *bytes) {
    FieldWriter w = {bytes, 0};
    market_put(&w, image);
}

// Has no length to check: the limit is fixed at MARKET_FILE_SIZE, so bytes must hold that many and
// the caller must already know the read was whole.
void market_decode(const unsigned char *bytes, Market *image) {
    FieldReader r = {bytes, MARKET_FILE_SIZE, 0};
    market_get(&r, image);
}
