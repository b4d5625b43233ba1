// Helpers the libFuzzer targets share: a check that stops the run with the
// failing condition (so a broken property is reported like a crash, with the
// input saved), and a cursor that splits one fuzz input into pieces.
// Every piece is a view into the fuzzer's own buffer, so a read past a
// piece's end that also passes the input's end is caught by AddressSanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Stops the run when a property of the code under test does not hold.
#define VESMAR_FUZZ_CHECK(condition)                                                       \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)

namespace vesmar::fuzz {

class InputCursor {
public:
    InputCursor(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    // One byte, 0 when the input is used up.
    std::uint8_t Byte() {
        if (m_rest.empty())
            return 0;
        const auto byte = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return byte;
    }

    // The text up to the next `separator` (which is consumed), or all that is
    // left when there is none.
    std::string_view Until(char separator) {
        const std::size_t at = m_rest.find(separator);
        const std::string_view piece = m_rest.substr(0, at);
        m_rest.remove_prefix(at == std::string_view::npos ? m_rest.size() : at + 1);
        return piece;
    }

    // At most `count` bytes.
    std::string_view Take(std::size_t count) {
        const std::string_view piece = m_rest.substr(0, count);
        m_rest.remove_prefix(piece.size());
        return piece;
    }

    std::string_view Rest() const { return m_rest; }
    bool Empty() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

}  // namespace vesmar::fuzz
