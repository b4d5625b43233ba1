#include "engine/runtime/LocalTime.h"

namespace vesmar {

std::string FormatLocalTime(std::time_t when, const char* format) {
    std::tm local{};
    if (!localtime_r(&when, &local))
        return {};
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

}  // namespace vesmar
