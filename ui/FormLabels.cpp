/*
 * Creates form labels tied to their controls and derives each control's accessible name from its
 * label's text.
 */
#include "ui/FormLabels.h"

#include <QLabel>

#include "app/UiText.h"

namespace vesmar {

QString AccessibleText(const QString& text) {
    // Trimming comes first so that a colon followed by blanks is still found.
    QString plain = UiPlainText(text).trimmed();
    if (plain.endsWith(QLatin1Char(':')))
        plain.chop(1);
    return plain;
}

QLabel* BuddyLabel(unsigned textId, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(UiText(textId), parent);
    label->setBuddy(buddy);
    buddy->setAccessibleName(AccessibleText(label->text()));
    return label;
}

}  // namespace vesmar
