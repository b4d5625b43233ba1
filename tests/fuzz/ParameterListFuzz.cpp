// Fuzzes the reader of a pipeline's parameters list on the input as text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/db/TypeNames.h"
#include "engine/pipeline/ParameterList.h"

using namespace vesmar;

// Parses the input as a parameters list and checks each entry, even when the parse fails. Codes,
// names and values must be pieces of the input, and the numeric members besides the type code must
// stay 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Starts with two entries so that leftovers show: a text without commas allows one entry at
    // most, and an uncleared list would break that limit.
    FieldList parameters(2);
    const bool ok = ParseParameters(text, parameters);

    const auto commas = static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
    VESMAR_FUZZ_CHECK(parameters.size() <= commas + 1);
    for (const _FLD_INFO& p : parameters) {
        VESMAR_FUZZ_CHECK(p.SqlType == TypeCodeOf(p.TypeText));
        VESMAR_FUZZ_CHECK(p.TypeText.find_first_of(" ,") == std::string::npos);
        VESMAR_FUZZ_CHECK(text.find(p.Code) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(text.find(p.FieldName) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(text.find(p.ValueText) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(p.Length == 0 && p.Precision == 0 && p.Flag == 0 && p.ValueKind == 0);
        if (ok) {
            VESMAR_FUZZ_CHECK(p.FieldName.find(')') == std::string::npos);
            VESMAR_FUZZ_CHECK(p.Code.find('(') == std::string::npos);
        }
    }
    return 0;
}
