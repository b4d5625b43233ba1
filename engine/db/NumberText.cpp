#include "engine/db/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdlib>

namespace vesmar {

double LeadingNumber(std::string_view text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(text);
    if (cLocale == static_cast<locale_t>(nullptr))
        return std::strtod(copy.c_str(), nullptr);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// to_chars does not depend on the C locale.
std::string FixedText(double number) {
    char buffer[400];  // the largest double in fixed notation needs 317
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return {};
    return std::string(buffer, end);
}

}  // namespace vesmar
