// The time-controls record and market.tim.
#pragma once

#include "common/records.h"

// Record transfers through a raw descriptor; running byte totals (20 / 232 when whole).
int read_time_period(int fd, TimePeriod *period);
int write_time_period(int fd, const TimePeriod *period);
int read_time_controls(int fd, TimeControls *controls);
int write_time_controls(int fd, const TimeControls *controls);
