// Labels of the editors' forms: each the buddy label of its control, which
// also names the control for assistive tools.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vesmar {

// `text` without its mnemonic marks ("&") and a trailing ":".
QString AccessibleText(const QString& text);

// A label with the text `textId` for `buddy`; the buddy takes the label's
// text as its accessible name.
QLabel* BuddyLabel(unsigned textId, QWidget* buddy, QWidget* parent);

}  // namespace vesmar
