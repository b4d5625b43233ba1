#include "ui/Warning.h"

#include <QApplication>
#include <QMessageBox>

#include "app/UiText.h"
#include "res/TextIds.h"

namespace vesmar {

void ShowWarning(QWidget* parent, const QString& text, const QString& caption) {
    QApplication::beep();
    QMessageBox::warning(parent, caption.isEmpty() ? UiText(kTextAppTitle) : caption, text);
}

}  // namespace vesmar
