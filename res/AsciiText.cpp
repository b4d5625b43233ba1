/*
 * Trims blanks and folds or compares letter case by fixed ASCII ranges, without asking the locale.
 * The trimming functions return views into the caller's text, which must outlive them; the case
 * functions return new strings.
 */
#include "res/AsciiText.h"

namespace vesmar {

std::string_view TrimBlanks(std::string_view text) {
    return TrimRight(TrimLeft(text));
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string AsciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiLower(c);
    return result;
}

std::string AsciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // Bytes above 127 fail this test whether char is signed or not.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Unequal lengths end here, so the loop can index both texts by one counter.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

}  // namespace vesmar
