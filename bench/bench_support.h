// What the benchmarks share: dates as the game writes them, generated player names, the
// peak memory of a process, and the median of runs.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <vector>

#include "common/records.h"

// The local date days_back days ago as the game writes it ("Mar 05 2005"), English whatever
// the locale.
inline std::string date_text(int days_back) {
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    local.tm_mday -= days_back;
    local.tm_hour = 12;
    mktime(&local);
    char text[DATE_SIZE + 8];
    snprintf(text, sizeof text, "%s %02d %04d", months[local.tm_mon], local.tm_mday,
             local.tm_year + 1900);
    return text;
}

// The name of the i-th generated player.
inline void player_name(char out[NAME_SIZE], int i) {
    snprintf(out, NAME_SIZE, "PLAYER NUMBER %d", i);
}

// The process's peak resident memory (VmHWM) in KiB, or -1.
inline long vm_hwm_kb(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/status", (long)pid);
    FILE *f = fopen(path, "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f) != nullptr)
        if (strncmp(line, "VmHWM:", 6) == 0)
            kb = strtol(line + 6, nullptr, 10);
    fclose(f);
    return kb;
}

// The median of the figures (the mean of the middle two of an even count); 0 for none.
inline double median_of(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
