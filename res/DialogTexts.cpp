#include "res/DialogTexts.h"

namespace vesmar {

std::span<const TextEntry> DialogTexts() {
    return {};
}

}  // namespace vesmar
