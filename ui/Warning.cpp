#include "ui/Warning.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "app/UiText.h"
#include "res/TextIds.h"

namespace vesmar {

void ShowWarning(QWidget* parent, const QString& text, const QString& caption) {
    QApplication::beep();
    // On the heap, for the same reason as every dialog with a parent: the
    // parent may be closed behind the box while it is open, and takes the box
    // with it.
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Warning, caption.isEmpty() ? UiText(kTextAppTitle) : caption,
                        text, QMessageBox::Ok, parent);
    box->exec();
    delete box;
}

}  // namespace vesmar
