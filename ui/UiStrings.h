// Texts of the string table as Qt strings, for the windows of this folder.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

#include "res/StringTable.h"

namespace vesmar {

inline QString UiText(unsigned id) {
    return QString::fromStdString(LoadString(id));
}

inline QString UiFormat(unsigned id, std::initializer_list<std::string_view> args) {
    return QString::fromStdString(FormatString(id, args));
}

}  // namespace vesmar
