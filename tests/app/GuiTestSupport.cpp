/*
 * Walks a window and its whole tree of child widgets and gathers the texts that hold a Cyrillic
 * letter, each prefixed with the place it was found. HasCyrillic decides on each text, so an empty
 * result means that no text looked at here had one.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>

namespace vesmar::test {

QStringList CyrillicTexts(QWidget* window) {
    QStringList found;
    auto check = [&found](const QString& where, const QString& text) {
        if (HasCyrillic(text))
            found << where + QStringLiteral(": ") + text;
    };
    check(QStringLiteral("title"), window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren returns descendants only, so the window itself is put in front. A Cyrillic
    // window title is therefore listed twice: once as "title" and once under the class name.
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QString name = QString::fromLatin1(widget->metaObject()->className());
        check(name + QStringLiteral(" tip"), widget->toolTip());
        check(name + QStringLiteral(" accessible"), widget->accessibleName());
        check(name + QStringLiteral(" title"), widget->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(widget))
            check(name, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(name, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            check(name, group->title());
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) check(name, combo->itemText(i));
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) check(name, tabs->tabText(i));
        }
        if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i) check(name, list->item(i)->text());
        }
        // An action shared by a menu and a toolbar is met once in each. Without a tip of its own
        // it reports its text as the tip.
        for (QAction* action : widget->actions()) {
            check(QStringLiteral("action"), action->text());
            check(QStringLiteral("action tip"), action->toolTip());
            check(QStringLiteral("action status"), action->statusTip());
        }
    }
    return found;
}

}  // namespace vesmar::test
