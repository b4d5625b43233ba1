// The message boxes of the editors: a warning beep, then the box with the
// warning icon and an OK button.
#pragma once

#include <QString>

class QWidget;

namespace vesmar {

// `caption` empty gives the application title.
void ShowWarning(QWidget* parent, const QString& text, const QString& caption = QString());

}  // namespace vesmar
