// Fuzzes FindMainTable and the SQL token reader under it on the input as a
// query text.
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/db/Catalog.h"
#include "engine/db/ConnectionInfo.h"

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
        // Only a quoted name holds blanks.
        VESMAR_FUZZ_CHECK(table.find_first_of(" \t\r\n") == std::string::npos ||
                          table.find_first_of("\"`[") != std::string::npos);
        VESMAR_FUZZ_CHECK(query.find("select") != std::string::npos);
    } else {
        VESMAR_FUZZ_CHECK(!error.empty());
    }

    // The parts as the catalog takes them are pieces of the query or its
    // quoted names, and a schema only comes with a name.
    MainTable main;
    ConnectionInfo lower;
    lower.IdentifierCase = SQL_IC_LOWER;
    if (FindMainTable(query, main, error)) {
        VESMAR_FUZZ_CHECK(main.Text == table);
        VESMAR_FUZZ_CHECK(!main.WrittenName.empty());
        VESMAR_FUZZ_CHECK(main.Text.find(main.WrittenName) != std::string::npos);
        VESMAR_FUZZ_CHECK(main.Text.find(main.WrittenSchema) != std::string::npos);
        VESMAR_FUZZ_CHECK(main.Name(&lower).size() <= main.WrittenName.size());
        VESMAR_FUZZ_CHECK(main.Schema(nullptr).size() <= main.WrittenSchema.size());
    }
    return 0;
}
