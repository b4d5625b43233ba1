// Fuzzes FindMainTable and the SQL token reader under it on the input as a
// query text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/db/Catalog.h"

using namespace vesmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);

    // Tokens are pieces of the text without white space, read strictly
    // forward until the end.
    std::size_t pos = 0;
    for (;;) {
        const std::size_t before = pos;
        const std::string token = NextToken(query, pos);
        if (token.empty())
            break;
        VESMAR_FUZZ_CHECK(pos > before && pos <= query.size());
        VESMAR_FUZZ_CHECK(query.compare(pos - token.size(), token.size(), token) == 0);
        VESMAR_FUZZ_CHECK(token.find_first_of(" \t\r\n") == std::string::npos);
    }

    std::string table = "\x01stale";
    std::string error;
    if (FindMainTable(query, table, error)) {
        VESMAR_FUZZ_CHECK(!table.empty());
        VESMAR_FUZZ_CHECK(query.find(table) != std::string::npos);
        VESMAR_FUZZ_CHECK(table.find_first_of(" \t\r\n") == std::string::npos);
        VESMAR_FUZZ_CHECK(query.find("select") != std::string::npos);
    } else {
        VESMAR_FUZZ_CHECK(!error.empty());
    }
    return 0;
}
