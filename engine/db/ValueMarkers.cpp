/*
 * Turns marker characters into kind numbers and back through one string, where a character's
 * position is its kind: '&' at position 3 is kind 3.
 */
#include "engine/db/ValueMarkers.h"

#include <string_view>

namespace vesmar {
namespace {

// The marker of each value kind, by kind number (ValueKind).
constexpr std::string_view kValueMarkers = "^+:&$~#!<%@";

}  // namespace

int ValueKindOfMarker(char marker) {
    const std::size_t kind = kValueMarkers.find(marker);
    return kind == std::string_view::npos ? -1 : static_cast<int>(kind);
}

char MarkerOfValueKind(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kValueMarkers.size()))
        return '\0';
    return kValueMarkers[static_cast<std::size_t>(kind)];
}

std::string MarkersOf(std::initializer_list<int> kinds) {
    std::string markers;
    for (int kind : kinds) {
        const char marker = MarkerOfValueKind(kind);
        // Numbers that are no kind are left out: {0, 11, 2} gives "^:".
        if (marker != '\0')
            markers += marker;
    }
    return markers;
}

}  // namespace vesmar
