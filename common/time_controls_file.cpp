// Time-controls records to and from their file images.
#include "common/time_controls_file.h"

#include "common/fd_io.h"
#include "common/record_codec.h"

namespace {

// The order of these calls is the file layout, because each call takes the next field from the
// reader. A whole period is 20 bytes: 4 for the start and 2 for each of eight class limits.
void period_get(FieldReader *r, TimePeriod *p) {
    field_get32(r, &p->start);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_get16(r, &p->limit[c]);
}

// Must put the fields in the order period_get takes them; a change on one side alone shifts every
// later field.
void period_put(FieldWriter *w, const TimePeriod *p) {
    field_put32(w, p->start);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_put16(w, p->limit[c]);
}

// Each class table is stored whole before the next begins. The 232 bytes are 8 for the sysop
// times, 64 for the four class tables and 160 for eight periods of 20.
void controls_get(FieldReader *r, TimeControls *t) {
    field_get32(r, &t->sysop_start);
    field_get32(r, &t->sysop_end);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_get16(r, &t->level[c]);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_get16(r, &t->day_time[c]);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_get16(r, &t->day_calls[c]);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_get16(r, &t->wait[c]);
    for (int p = 0; p < PERIOD_COUNT; p++)
        period_get(r, &t->periods[p]);
}

void controls_put(FieldWriter *w, const TimeControls *t) {
    field_put32(w, t->sysop_start);
    field_put32(w, t->sysop_end);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_put16(w, t->level[c]);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_put16(w, t->day_time[c]);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_put16(w, t->day_calls[c]);
    for (int c = 0; c < CLASS_COUNT; c++)
        field_put16(w, t->wait[c]);
    for (int p = 0; p < PERIOD_COUNT; p++)
        period_put(w, &t->periods[p]);
}

}   // namespace

int read_time_period(int fd, TimePeriod *period) {
    unsigned char buffer[TIME_PERIOD_FILE_SIZE];
    int total = fd_total(fd_read_full(fd, buffer, TIME_PERIOD_FILE_SIZE));
    // The reader is given total as well as the buffer, since bytes beyond a short read were never
    // set.
    FieldReader r = {buffer, total, 0};
    period_get(&r, period);
    return total;
}

int write_time_period(int fd, const TimePeriod *period) {
    unsigned char buffer[TIME_PERIOD_FILE_SIZE];
    FieldWriter w = {buffer, 0};
    period_put(&w, period);
    return fd_total(fd_write_full(fd, buffer, TIME_PERIOD_FILE_SIZE));
}

// A short read is still decoded, so the caller must compare the returned total with
// TIME_CONTROLS_FILE_SIZE.
int read_time_controls(int fd, TimeControls *controls) {
    unsigned char buffer[TIME_CONTROLS_FILE_SIZE];
    int total = fd_total(fd_read_full(fd, buffer, TIME_CONTROLS_FILE_SIZE));
    FieldReader r = {buffer, total, 0};
    controls_get(&r, controls);
    return total;
}

int write_time_controls(int fd, const TimeControls *controls) {
    unsigned char buffer[TIME_CONTROLS_FILE_SIZE];
    FieldWriter w = {buffer, 0};
    controls_put(&w, controls);
    return fd_total(fd_write_full(fd, buffer, TIME_CONTROLS_FILE_SIZE));
}
