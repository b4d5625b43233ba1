/*
 * Wraps the modal Qt message boxes behind two calls that block until the user answers.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace vesmar {

void ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
    QApplication::beep();
    QMessageBox::warning(parent, caption, text);
}

// No is the default button, so a hasty Enter does not confirm.
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace vesmar
