#include "res/CardTexts.h"

namespace vesmar {

std::span<const TextEntry> CardTexts() {
    return {};
}

}  // namespace vesmar
