// The desktop program's texts: Qt strings from the string table
// (res/StringTable.h), so every window takes the language in force.
#pragma once

#include <QString>
#include <initializer_list>

namespace vesmar {

// The text with this id.
QString UiText(unsigned id);

// The text with its inserts %1.. replaced by `args`.
QString UiFormat(unsigned id, std::initializer_list<QString> args);

// A command prompt "status text\ntooltip": the part before the line break...
QString UiPromptStatus(unsigned id);
// ...and the part after it (empty when the prompt has none).
QString UiPromptTip(unsigned id);

// A menu text without its mnemonic marks and without the key after a tab:
// "&Открыть...\tCtrl+O" gives "Открыть...".
QString UiPlainText(const QString& menuText);

}  // namespace vesmar
