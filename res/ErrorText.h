// Error texts: the whole vocabulary of failures, by code.
// Codes 1..128 have a message in the active string table (Russian built in,
// English from the language file); code 0 and codes above 128 stand for the
// argument itself. Building a text never logs or shows anything.
#pragma once

#include <string>
#include <string_view>

namespace vesmar {

// Message of `code` with every "%1" replaced by `argument`; outside 1..128
// the argument itself. Callers nest messages by passing the inner error text
// as the argument, so a report reads from the outermost context inwards.
std::string GetErrorText(unsigned code, std::string_view argument = {});

}  // namespace vesmar
