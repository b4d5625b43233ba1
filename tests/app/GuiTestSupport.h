// What the Qt tests of the desktop program share: answering modal boxes and
// dialogs as a user would (a timer that finds the active modal widget and
// presses a button), a settings file of the test's own, and the check that a
// window shows no Cyrillic letter.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

namespace vesmar::test {

// One box the user saw.
struct SeenBox {
    QString Title;
    QString Text;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList ButtonTexts;
};

// Answers every modal box with the next of `answers` (the default button
// once they are used up) and records what it saw. A dialog that is not a
// message box goes to `dialogs` when set (it returns true once it has dealt
// with it), otherwise it is rejected.
class ModalAnswerer : public QObject {
public:
    using DialogHandler = std::function<bool(QDialog*)>;

    explicit ModalAnswerer(std::deque<QMessageBox::StandardButton> answers = {},
                           DialogHandler dialogs = {})
        : m_answers(std::move(answers)), m_dialogs(std::move(dialogs)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }

    const std::vector<SeenBox>& Seen() const { return m_seen; }
    void Answer(QMessageBox::StandardButton answer) { m_answers.push_back(answer); }

private:
    void Look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_last = box;
            SeenBox seen;
            seen.Title = box->windowTitle();
            seen.Text = box->text();
            seen.Buttons = box->standardButtons();
            seen.Icon = box->icon();
            if (QPushButton* byDefault = box->defaultButton())
                seen.Default = box->standardButton(byDefault);
            for (QAbstractButton* button : box->buttons()) seen.ButtonTexts << button->text();
            m_seen.push_back(seen);
            QMessageBox::StandardButton answer = seen.Default;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (m_dialogs) {
                if (m_dialogs(dialog))
                    m_last = dialog;
            } else {
                m_last = dialog;
                dialog->reject();
            }
        }
    }

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
    DialogHandler m_dialogs;
    QPointer<QWidget> m_last;
    std::vector<SeenBox> m_seen;
};

// A settings file in a folder of the test's own, named by VESMAR_CONFIG.
class OwnSettingsFile {
public:
    OwnSettingsFile() { qputenv("VESMAR_CONFIG", Path().toUtf8()); }
    ~OwnSettingsFile() { qunsetenv("VESMAR_CONFIG"); }
    QString Path() const { return m_dir.filePath(QStringLiteral("vesmar.ini")); }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline bool HasCyrillic(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x052F)
            return true;
    }
    return false;
}

// Every text a window shows: its title, and the texts, titles and tooltips
// of its widgets and actions that hold Cyrillic letters.
QStringList CyrillicTexts(QWidget* window);

}  // namespace vesmar::test
