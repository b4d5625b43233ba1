// The text viewer: CPadView shows and edits one plain text file (above all
// the protocol) in a CPadFrame child window of the main frame. It handles
// the file commands (save, save as, close, print, page setup), the edit
// commands with find and replace, and "Закрыть" (32799), which closes the
// window at once without asking to save.
#pragma once

#include <QDialog>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

#include "app/CommandTarget.h"
#include "app/PageMargins.h"
#include "app/TextFile.h"

class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace vesmar {

// The program's printer, shared by every viewer ("Настройка принтера...").
QPrinter& AppPrinter();
// The printer setup: lets the user choose the program's printer.
void PrinterSetup(QWidget* parent);

class CFindDialog;

class CPadView : public QPlainTextEdit, public CommandTarget {
    Q_OBJECT

public:
    explicit CPadView(QWidget* parent = nullptr);

    // An empty document called `title` ("Новый1").
    void NewDocument(const QString& title);
    // Replaces the content with the file's; false (and a warning box) when
    // it cannot be read.
    bool OpenFile(const QString& path);
    // Saves to the document's file, or asks for one; false when not saved.
    bool Save();
    bool SaveAs();

    const QString& FilePath() const { return m_path; }
    const QString& Title() const { return m_title; }
    const TextEncoding& Encoding() const { return m_encoding; }
    const PageMargins& Margins() const { return m_margins; }
    void SetMargins(const PageMargins& margins) { m_margins = margins; }
    bool UsesInches() const { return m_inches; }

    // Asks "Сохранить изменения в ...?" for a changed document. False when
    // the user cancelled (or a save failed): the window stays open.
    bool MayClose();

    // Page setup with the view's margins; true on OK.
    bool PageSetup();
    // Prints to `printer` with the view's margins.
    void PrintTo(QPrinter& printer);

    // Find and replace (used by the find dialog).
    bool FindNext(const QString& text, bool matchCase, bool wholeWord, bool up);
    bool ReplaceNext(const QString& text, const QString& with, bool matchCase, bool wholeWord,
                     bool up);
    int ReplaceAll(const QString& text, const QString& with, bool matchCase, bool wholeWord);

    bool HandlesCommand(unsigned command) const override;
    bool CommandEnabled(unsigned command) const override;
    void RunCommand(unsigned command) override;

signals:
    void TitleChanged(const QString& title);

private:
    void ResetFormat();
    void ShowFindDialog(bool replace);

    QString m_path;
    QString m_title;
    TextEncoding m_encoding;
    PageMargins m_margins;
    bool m_inches;
    bool m_hasSelection = false;
    bool m_canUndo = false;
    CFindDialog* m_find = nullptr;
};

class CPadFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    explicit CPadFrame(QWidget* parent = nullptr);
    ~CPadFrame() override;

    CPadView* View() const { return m_view; }
    // Closes the window without asking to save (command 32799).
    void CloseAtOnce();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CPadView* m_view;
    bool m_noQuestion = false;
};

// The find and replace box of a viewer: modeless, one per view.
class CFindDialog : public QDialog {
    Q_OBJECT

public:
    CFindDialog(CPadView* view, QWidget* parent);
    void ShowMode(bool replace);

    QLineEdit* What() const { return m_what; }
    QLineEdit* With() const { return m_with; }

private:
    void Find();
    void Replace();
    void ReplaceAll();
    void NotFound();

    CPadView* m_view;
    QLineEdit* m_what;
    QLineEdit* m_with;
    QWidget* m_withLabel;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QCheckBox* m_up;
    QPushButton* m_findNext;
    QPushButton* m_replace;
    QPushButton* m_replaceAll;
};

}  // namespace vesmar
