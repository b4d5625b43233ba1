/*
 * Turns a clock value into local-time text, either by a caller's strftime format or as an ISO
 * stamp with UTC offset.
 */
#include "engine/runtime/LocalTime.h"

#include <cstdio>

namespace vesmar {

std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    // When the result does not fit the 128 bytes, strftime returns 0, so the text comes back
    // empty, not cut short.
    return std::string(buffer, n);
}

std::string IsoLocalTime(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // Seconds east of UTC become minutes; the sign is split off so that division and remainder
    // stay positive: -12600 gives -210, then "-03:30".
    const long offset = local.tm_gmtoff / 60;
    const long minutes = offset < 0 ? -offset : offset;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

}  // namespace vesmar
