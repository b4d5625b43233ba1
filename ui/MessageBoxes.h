// The boxes with which editors and dialogs tell the user something: a
// warning (with the warning beep first) and a Yes/No question.
#pragma once

#include <QString>

class QWidget;

namespace vesmar {

void ShowWarning(QWidget* parent, const QString& caption, const QString& text);

// True when the user answers Yes.
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text);

}  // namespace vesmar
