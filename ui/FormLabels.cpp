#include "ui/FormLabels.h"

#include <QLabel>

#include "ui/UiStrings.h"

namespace vesmar {

QString AccessibleText(const QString& text) {
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                plain += text[++i];
            continue;
        }
        plain += text[i];
    }
    plain = plain.trimmed();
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
