/*
 * Formats the time between two day counts as a clock reading, with a negative span shown as
 * 00:00:00.
 */
#include "core/elapsed.h"

#include <cmath>
#include <cstdio>

std::string FormatElapsed(double startDays, double nowDays) {
    long long ms = std::llround((nowDays - startDays) * 86400000.0);
    if (ms < 0)
        ms = 0;
    const long long secs = (ms / 1000) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60, secs % 60);
    return buf;
}
