#include "res/ShellTexts.h"

namespace vesmar {

std::span<const TextEntry> ShellTexts() {
    return {};
}

}  // namespace vesmar
