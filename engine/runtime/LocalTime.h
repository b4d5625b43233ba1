// Local time as text, for the time stamps of the run's files and the date and
// time defaults of values. A pure function of the clock value and the time zone.
#pragma once

#include <ctime>
#include <string>

namespace vesmar {

// Local time formatted with a strftime format; empty when it does not format.
std::string FormatLocalTime(std::time_t when, const char* format);

// "2026-12-18T22:05:00+01:00": local time with its offset from UTC, for
// files that programs read.
std::string IsoLocalTime(std::time_t when);

}  // namespace vesmar
