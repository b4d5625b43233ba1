// The SQL tokenizer that the catalog and the statement references read
// texts with: plain tokens, no grammar. It keeps no state.
#pragma once

#include <string>
#include <string_view>

namespace vesmar {

// One token of an SQL text from `pos` on; `pos` ends up just after it. A
// token starts at the next character that is not a space, tab, CR or LF; one
// of "~!@#$%^&*(){}[].,;:+-=/><" is a token by itself, otherwise it runs up to
// the next white space or one of "*(){}[].,;:+-=/><". Empty at the end.
std::string NextToken(std::string_view text, std::size_t& pos);

}  // namespace vesmar
