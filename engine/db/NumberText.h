// Decimal numbers read from and written to text in the "C" locale, whatever
// locale the desktop program took from the environment: the point is always
// the decimal separator.
#pragma once

#include <string>
#include <string_view>

namespace vesmar {

// The decimal number at the start of `text` (C atof rules), 0 when there is none.
double LeadingNumber(std::string_view text);

// "%f" of `number`: fixed notation with six decimals; empty when it does not format.
std::string FixedText(double number);

}  // namespace vesmar
