// How a step of a job's preparation fails: the inner error text is wrapped in
// the message of the step, so the report reads from the outermost context in.
#pragma once

#include <string>

#include "res/ErrorText.h"

namespace vesmar {

// Replaces the error text by the message of `code` around it; always false,
// so that a failing step can return it.
inline bool Nest(std::string& error, unsigned code) {
    error = GetErrorText(code, error);
    return false;
}

}  // namespace vesmar
