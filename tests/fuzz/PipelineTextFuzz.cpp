// Fuzzes the element and attribute look-ups with a key and a text cut from
// the input: the first byte gives the key length, the key follows, the rest
// is the text. Whatever they find must be a piece of the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/pipeline/PipelineText.h"

using namespace vesmar;

// Looks one key up in one text, first as an element "KEY(...)", then as an attribute "KEY=value",
// and compares each result with a plain search. Both sides are upper-cased for that search, since
// the look-ups ignore case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputCursor input(data, size);
    // The length byte is consumed before the key is cut: 26 gives 26 % 24 = 2 key bytes. The key
    // is shorter if the input ends first, and may be empty.
    const std::string_view key = input.Take(input.Byte() % 24);
    const std::string_view text = input.Rest();
    const std::string upperText = AsciiUpper(text);
    VESMAR_FUZZ_CHECK(upperText.size() == text.size());
    const std::string upperKey = AsciiUpper(key);

    // A marker value shows whether a failed look-up wrote to its output.
    std::string value = "\x01untouched";
    if (GetElement(text, key, value)) {
        VESMAR_FUZZ_CHECK(upperText.find(upperKey + "(") != std::string::npos);
        VESMAR_FUZZ_CHECK(text.find(value) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(TrimBlanks(value) == value);
        VESMAR_FUZZ_CHECK(std::count(value.begin(), value.end(), '(') ==
                          std::count(value.begin(), value.end(), ')'));
    } else {
        VESMAR_FUZZ_CHECK(value == "\x01untouched");
    }
    if (upperText.find(upperKey + "(") == std::string::npos) {
        VESMAR_FUZZ_CHECK(!GetElement(text, key, value));
    }

    // The element look-up may have replaced the marker, so it is set again.
    value = "\x01untouched";
    std::size_t start = 0;
    std::size_t length = 0;
    const bool found = FindAttribute(text, key, start, length);
    if (GetAttribute(text, key, value)) {
        VESMAR_FUZZ_CHECK(found);
        VESMAR_FUZZ_CHECK(upperText.find(upperKey + "=") != std::string::npos);
        // Subtracting from the size, once start is known to be within it, avoids the overflow that
        // start + length could have.
        VESMAR_FUZZ_CHECK(start <= text.size() && length <= text.size() - start);
        VESMAR_FUZZ_CHECK(text.substr(start, length) == value);
        VESMAR_FUZZ_CHECK(value.find_first_of(std::string_view(" \t\r\n.,:;()=")) ==
                          std::string::npos);
    } else {
        VESMAR_FUZZ_CHECK(!found);
        VESMAR_FUZZ_CHECK(value == "\x01untouched");
        VESMAR_FUZZ_CHECK(upperText.find(upperKey + "=") == std::string::npos);
    }

    const std::string_view trimmed = TrimBlanks(text);
    VESMAR_FUZZ_CHECK(trimmed.empty() || (!IsBlank(trimmed.front()) && !IsBlank(trimmed.back())));
    return 0;
}
