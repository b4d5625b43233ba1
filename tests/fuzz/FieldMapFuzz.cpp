// Fuzzes the field map reader on the input as text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/db/TypeNames.h"
#include "engine/pipeline/FieldMap.h"

using namespace vesmar;

// Parses the input as one field map and holds the list against the text, after a failed parse as
// well as a good one. Names and value texts must be pieces of the input; type codes and the ban on
// "(" in names are checked only after success.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FieldList fields;
    const bool ok = ParseFieldMap(text, fields);

    // One separator allows at most two fields, so "A=$X;B=+1" may give two but not three.
    const auto semicolons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ';'));
    VESMAR_FUZZ_CHECK(fields.size() <= semicolons + 1);
    if (!ok)
        VESMAR_FUZZ_CHECK(!fields.empty());
    for (const _FLD_INFO& f : fields) {
        VESMAR_FUZZ_CHECK(f.Flag == 0 || f.Flag == 1 || f.Flag == 2 || f.Flag == 4 || f.Flag == 5);
        VESMAR_FUZZ_CHECK(f.ValueKind >= 0 && f.ValueKind <= 10);
        VESMAR_FUZZ_CHECK(f.FieldName.find('=') == std::string::npos);
        VESMAR_FUZZ_CHECK(text.find(f.FieldName) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(text.find(f.ValueText) != std::string_view::npos);
        VESMAR_FUZZ_CHECK(f.Code.empty());
        if (ok) {
            // The type text "*" stands for code 0 and bypasses TypeCodeOf.
            VESMAR_FUZZ_CHECK(f.SqlType == (f.TypeText == "*" ? 0 : TypeCodeOf(f.TypeText)));
            VESMAR_FUZZ_CHECK(f.FieldName.find('(') == std::string::npos);
        }
    }
    return 0;
}
