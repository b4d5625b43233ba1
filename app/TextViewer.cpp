/*
 * Shows one text file per view, each inside its own frame in the main window. Opening and saving
 * go through ReadTextFile and WriteTextFile; the view keeps the encoding it got on reading and
 * hands it back on writing. Commands arrive in RunCommand, which acts on the view or closes the
 * frame, and an ordinary close asks MayClose first. The find dialog holds only its fields and
 * calls back into its view for the search. The views share one printer, so each puts its own
 * margins on it before page setup and before printing.
 */
#include "app/TextViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/ChildFrame.h"
#include "app/Commands.h"
#include "app/FileDialogs.h"
#include "app/Icons.h"
#include "app/MainFrame.h"
#include "app/UiText.h"
#include "res/ErrorText.h"
#include "res/ShellTexts.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// The window kind whose last size the next viewer takes.
constexpr char kPadKind[] = "Pad";

// A twip is 1/1440 inch, so a stored margin of 1440 divided by this gives 25.4 mm.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

QString FileFilter() {
    return UiText(kShellDocFilter) + QStringLiteral(";;") + UiText(kShellDocFilterAll);
}

void Warn(QWidget* parent, const QString& text) {
    QApplication::beep();
    QMessageBox::warning(parent, UiText(kTextAppTitle), text);
}

// With no flag set the search runs forward, ignores case and also matches inside words.
QTextDocument::FindFlags Flags(bool matchCase, bool wholeWord, bool up) {
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (up)
        flags |= QTextDocument::FindBackward;
    return flags;
}

}  // namespace

// Built on the first call, which must come after the QApplication exists. Callers get a reference
// to the same object, so a printer chosen in one dialog is still chosen in the next.
QPrinter& AppPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// Nothing is printed here: the dialog writes the user's choice into the shared printer, so its
// result is not needed.
void PrinterSetup(QWidget* parent) {
    QPrintDialog dialog(&AppPrinter(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.exec();
}

// --- CPadView ----------------------------------------------------------------

CPadView::CPadView(QWidget* parent) : QPlainTextEdit(parent), m_inches(LocaleUsesInches()) {
    setAccessibleName(UiText(kShellTextArea));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // CommandEnabled reads the two flags kept by these signals. Both start as false, which fits
    // the empty new view.
    connect(this, &QPlainTextEdit::copyAvailable, this, [this](bool yes) { m_hasSelection = yes; });
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool yes) { m_canUndo = yes; });
    ResetFormat();
}

// Arial 10 (or the nearest installed font) whenever the view is emptied.
void CPadView::ResetFormat() {
    QFont font(QStringLiteral("Arial"), 10);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // Page margins belong to the document, so opening another file or starting a new one drops
    // those set before.
    m_margins = PageMargins();
}

// The empty path is what makes the first Save ask for a file name. The encoding returns to its
// defaults: UTF-8, no byte-order mark, plain LF line ends.
void CPadView::NewDocument(const QString& title) {
    clear();
    ResetFormat();
    m_path.clear();
    m_title = title;
    m_encoding = TextEncoding();
    document()->setModified(false);
    emit TitleChanged(m_title);
}

// The file is read into local variables first, so a failed read leaves the view's text, path,
// title and encoding as they were.
bool CPadView::OpenFile(const QString& path) {
    QString text;
    TextEncoding encoding;
    QString error;
    if (!ReadTextFile(path, text, encoding, error)) {
        Warn(this, QString::fromStdString(
                       GetErrorText(22, QDir::toNativeSeparators(path).toStdString())));
        return false;
    }
    ResetFormat();
    setPlainText(text);
    m_encoding = encoding;
    const QFileInfo info(path);
    // canonicalFilePath gives an empty string for a file that does not exist; here the file has
    // just been read.
    m_path = info.canonicalFilePath();
    m_title = info.fileName();
    document()->setModified(false);
    emit TitleChanged(m_title);
    return true;
}

bool CPadView::Save() {
    if (m_path.isEmpty())
        return SaveAs();
    QString error;
    // The encoding is passed by reference and may change: a Windows-1251 file that now holds, say,
    // a Chinese character is written as UTF-8, and later saves then stay with UTF-8.
    if (!WriteTextFile(m_path, toPlainText(), m_encoding, error)) {
        Warn(this, QString::fromStdString(
                       GetErrorText(23, QDir::toNativeSeparators(m_path).toStdString())));
        return false;
    }
    // Cleared only after a successful write, so that after a failure MayClose still asks about the
    // changes.
    document()->setModified(false);
    return true;
}

bool CPadView::SaveAs() {
    // A file dialog may change the process's working directory; it is put back whether or not a
    // file was chosen.
    const QString start = QDir::currentPath();
    // A document without a file suggests its title, "Новый1" giving "Новый1.txt"; one with a file
    // suggests its full path.
    QString suggested = m_path.isEmpty() ? m_title + QStringLiteral(".txt") : m_path;
    QFileDialog dialog(this, UiPlainText(UiText(kShellFileSaveAs)), suggested, FileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    PrepareFileDialog(dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    QDir::setCurrent(start);
    if (!chosen)
        return false;
    const QString path = dialog.selectedFiles().first();
    QString error;
    if (!WriteTextFile(path, toPlainText(), m_encoding, error)) {
        Warn(this, QString::fromStdString(
                       GetErrorText(23, QDir::toNativeSeparators(path).toStdString())));
        return false;
    }
    const QFileInfo info(path);
    // Taken after the write, because a new file has no canonical path until it exists. Path and
    // title change only on success, so a failed save keeps the document tied to its former file.
    m_path = info.canonicalFilePath();
    m_title = info.fileName();
    document()->setModified(false);
    emit TitleChanged(m_title);
    return true;
}

// True means the window may go: nothing was changed, the user gave up the changes, or Save
// succeeded. Cancelling the file dialog inside Save counts as not saved and also keeps the window
// open.
bool CPadView::MayClose() {
    if (!document()->isModified())
        return true;
    const auto answer = QMessageBox::question(
        this, UiText(kTextAppTitle), UiFormat(kShellDocAskSave, {m_title}),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    return Save();
}

bool CPadView::PageSetup() {
    QPrinter& printer = AppPrinter();
    // The dialog shows the margins as the locale measures, in multiples of
    // ten units: thousandths of an inch or hundredths of a millimetre.
    const QPageLayout::Unit unit = m_inches ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double perUnit = m_inches ? 1000.0 : 100.0;
    // ShownMargin gives whole units, the layout wants inches or millimetres: 1000 becomes 1.0
    // inch, 2540 becomes 25.4 mm.
    const QMarginsF shown(ShownMargin(m_margins.Left, m_inches) / perUnit,
                          ShownMargin(m_margins.Top, m_inches) / perUnit,
                          ShownMargin(m_margins.Right, m_inches) / perUnit,
                          ShownMargin(m_margins.Bottom, m_inches) / perUnit);
    // The shared printer may still carry another viewer's margins, so this view's are put on it
    // before the dialog opens.
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(unit);
    // QPageLayout refuses margins below its minimum, so the minimum is cleared before setMargins.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(shown);
    printer.setPageLayout(layout);
    QPageSetupDialog dialog(&printer, this);
    // On Cancel m_margins keeps its values; what the printer holds does not matter, as PrintTo
    // sets the margins again.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QMarginsF chosen = printer.pageLayout().margins(unit);
    // Rounding matters because 0.29 times 100 falls just below 29 in floating point and would be
    // cut to 28.
    auto back = [&](double value) { return StoredMargin(qRound(value * perUnit), m_inches); };
    m_margins = {back(chosen.left()), back(chosen.top()), back(chosen.right()),
                 back(chosen.bottom())};
    return true;
}

// Sets the margins on every print, since the printer may have served another view in between.
void CPadView::PrintTo(QPrinter& printer) {
    printer.setPageMargins(QMarginsF(m_margins.Left / kTwipsPerMm, m_margins.Top / kTwipsPerMm,
                                     m_margins.Right / kTwipsPerMm, m_margins.Bottom / kTwipsPerMm),
                           QPageLayout::Millimeter);
    printer.setFullPage(false);
    printer.setDocName(m_title);
    // The view's own document has a layout made for scrolling. A separate QTextDocument is laid
    // out in pages, and the text on the screen is left alone.
    QTextDocument copy;
    copy.setDefaultFont(font());
    copy.setPlainText(toPlainText());
    // The printer's margins are the page's; the text adds none of its own.
    copy.setDocumentMargin(0);
    copy.print(&printer);
}

// Searches from the cursor to the end of the document, or to its start when `up` is set, and does
// not wrap round. A match becomes the selection, which ReplaceNext relies on. An empty text counts
// as not found.
bool CPadView::FindNext(const QString& text, bool matchCase, bool wholeWord, bool up) {
    if (text.isEmpty())
        return false;
    return find(text, Flags(matchCase, wholeWord, up));
}

// Replaces the selection only when it already equals the text, then looks for the next match. With
// nothing selected the first call therefore only finds, and the second replaces. The result tells
// whether a further match was found, not whether something was replaced.
bool CPadView::ReplaceNext(const QString& text, const QString& with, bool matchCase, bool wholeWord,
                           bool up) {
    QTextCursor cursor = textCursor();
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (cursor.hasSelection() && cursor.selectedText().compare(text, sensitivity) == 0) {
        cursor.insertText(with);
        // textCursor() returned a copy; handing it back makes FindNext start behind the inserted
        // text.
        setTextCursor(cursor);
    }
    return FindNext(text, matchCase, wholeWord, up);
}

// Covers the whole document from position 0, whatever the cursor or selection, and returns the
// number of replacements.
int CPadView::ReplaceAll(const QString& text, const QString& with, bool matchCase, bool wholeWord) {
    if (text.isEmpty())
        return 0;
    int count = 0;
    QTextCursor cursor(document());
    // The edit block joins all replacements into one undo step and must be closed by endEditBlock.
    cursor.beginEditBlock();
    QTextCursor found = document()->find(text, 0, Flags(matchCase, wholeWord, false));
    while (!found.isNull()) {
        found.insertText(with);
        ++count;
        // The search goes on behind the inserted text, so a replacement that contains the search
        // text cannot loop: "a" to "aa" in "aaa" makes three replacements and stops.
        found = document()->find(text, found, Flags(matchCase, wholeWord, false));
    }
    cursor.endEditBlock();
    return count;
}

// The dialog is made on first use and afterwards only hidden, so its texts and ticks are still
// there next time.
void CPadView::ShowFindDialog(bool replace) {
    if (!m_find)
        m_find = new CFindDialog(this, window());
    m_find->ShowMode(replace);
}

bool CPadView::HandlesCommand(unsigned command) const {
    return IsDocumentCommand(command) || command == kCmdRowClose;
}

// Commands not listed, such as save, print and close, count as enabled.
bool CPadView::CommandEnabled(unsigned command) const {
    switch (command) {
        case kCmdUndo:
            return m_canUndo && !isReadOnly();
        case kCmdCut:
        case kCmdClear:
            return m_hasSelection && !isReadOnly();
        case kCmdCopy:
            return m_hasSelection;
        case kCmdPaste:
            return canPaste();
        case kCmdFind:
        case kCmdReplace:
        case kCmdSelectAll:
            return !document()->isEmpty();
        default:
            return true;
    }
}

void CPadView::RunCommand(unsigned command) {
    // The frame is either the view's grandparent or its direct parent, so both are tried. Without
    // a frame the two close commands do nothing.
    auto* frame =
        qobject_cast<CPadFrame*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    if (!frame)
        frame = qobject_cast<CPadFrame*>(parentWidget());
    switch (command) {
        case kCmdFileClose:
            if (frame)
                frame->close();
            break;
        case kCmdRowClose:
            if (frame)
                frame->CloseAtOnce();
            break;
        case kCmdFileSave:
            Save();
            break;
        case kCmdFileSaveAs:
            SaveAs();
            break;
        case kCmdFilePageSetup:
            PageSetup();
            break;
        case kCmdFilePrint: {
            QPrintDialog dialog(&AppPrinter(), this);
            if (dialog.exec() == QDialog::Accepted)
                PrintTo(AppPrinter());
            break;
        }
        case kCmdUndo:
            undo();
            break;
        case kCmdCut:
            cut();
            break;
        case kCmdCopy:
            copy();
            break;
        case kCmdPaste:
            paste();
            break;
        case kCmdClear:
            // Unlike cut, this leaves the clipboard alone. The cursor is a copy but edits the same
            // document.
            textCursor().removeSelectedText();
            break;
        case kCmdSelectAll:
            selectAll();
            break;
        case kCmdFind:
            ShowFindDialog(false);
            break;
        case kCmdReplace:
            ShowFindDialog(true);
            break;
        default:
            break;
    }
}

// --- CPadFrame ---------------------------------------------------------------

CPadFrame::CPadFrame(QWidget* parent) : QMdiSubWindow(parent), m_view(new CPadView(this)) {
    // An accepted close deletes the frame together with its view, so no pointer to either may be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_view);
    setWindowIcon(CommandIcon(kCmdFileNew));
    // Wide and high enough for a protocol's lines; the last viewer's size
    // once one was closed.
    if (CMainFrame* main = CMainFrame::Instance())
        resize(DefaultChildSize(QString::fromLatin1(kPadKind), main->MdiArea(), 0.8, 0.75,
                                QSize(480, 320)));
    else
        resize(480, 320);
    // Connected before NewDocument or OpenFile can run on the view, so the first title already
    // reaches the window.
    connect(m_view, &CPadView::TitleChanged, this, &QWidget::setWindowTitle);
    if (CMainFrame* main = CMainFrame::Instance())
        main->ChildFrameCreated();
}

CPadFrame::~CPadFrame() {
    if (CMainFrame* main = CMainFrame::Instance())
        main->ChildFrameDestroyed(this);
}

void CPadFrame::CloseAtOnce() {
    // Set before close(), which runs closeEvent at once.
    m_noQuestion = true;
    close();
}

// Every way of closing the window ends here; ignoring the event keeps it open.
void CPadFrame::closeEvent(QCloseEvent* event) {
    if (!m_noQuestion && !m_view->MayClose()) {
        event->ignore();
        return;
    }
    // The base class may still refuse the close, so the size is remembered only if the event stays
    // accepted. A minimized or maximized window is skipped, as its size is not the normal one.
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        RememberChildSize(QString::fromLatin1(kPadKind), size());
}

// --- CFindDialog -------------------------------------------------------------

CFindDialog::CFindDialog(CPadView* view, QWidget* parent) : QDialog(parent), m_view(view) {
    auto* whatLabel = new QLabel(UiText(kShellFindWhat), this);
    m_what = new QLineEdit(this);
    whatLabel->setBuddy(m_what);
    auto* withLabel = new QLabel(UiText(kShellReplaceWith), this);
    m_with = new QLineEdit(this);
    withLabel->setBuddy(m_with);
    m_withLabel = withLabel;
    m_matchCase = new QCheckBox(UiText(kShellMatchCase), this);
    m_wholeWord = new QCheckBox(UiText(kShellWholeWord), this);
    m_up = new QCheckBox(UiText(kShellSearchUp), this);
    m_findNext = new QPushButton(UiText(kShellFindNext), this);
    m_replace = new QPushButton(UiText(kShellReplaceOne), this);
    m_replaceAll = new QPushButton(UiText(kShellReplaceAll), this);
    auto* close = new QPushButton(UiText(kShellClose), this);
    // Enter in a text field presses this button.
    m_findNext->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(whatLabel, 0, 0);
    grid->addWidget(m_what, 0, 1);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(m_with, 1, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWord);
    options->addWidget(m_up);
    grid->addLayout(options, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_findNext, m_replace, m_replaceAll, close})
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->setColumnStretch(1, 1);

    connect(m_findNext, &QPushButton::clicked, this, &CFindDialog::Find);
    connect(m_replace, &QPushButton::clicked, this, &CFindDialog::Replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &CFindDialog::ReplaceAll);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

// One dialog serves both modes. The replace fields and buttons are hidden for finding, and the
// upward tick for replacing, which only runs forward.
void CFindDialog::ShowMode(bool replace) {
    setWindowTitle(UiText(replace ? kShellReplaceTitle : kShellFindTitle));
    m_with->setVisible(replace);
    m_withLabel->setVisible(replace);
    m_replace->setVisible(replace);
    m_replaceAll->setVisible(replace);
    m_up->setVisible(!replace);
    // selectedText marks line breaks with the paragraph separator; such a selection does not fit
    // the one-line field, so the earlier search text stays.
    const QString selected = m_view->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_what->setText(selected);
    adjustSize();
    show();
    raise();
    activateWindow();
    m_what->setFocus();
    m_what->selectAll();
}

void CFindDialog::NotFound() {
    QMessageBox::information(this, windowTitle(), UiFormat(kShellNotFound, {m_what->text()}));
}

// A tick on the upward box left from find mode is ignored while the box is hidden in replace mode.
void CFindDialog::Find() {
    if (!m_view->FindNext(m_what->text(), m_matchCase->isChecked(), m_wholeWord->isChecked(),
                          m_up->isVisible() && m_up->isChecked()))
        NotFound();
}

void CFindDialog::Replace() {
    if (!m_view->ReplaceNext(m_what->text(), m_with->text(), m_matchCase->isChecked(),
                             m_wholeWord->isChecked(), false))
        NotFound();
}

// Zero replacements, also the result for an empty search text, shows the not-found box.
void CFindDialog::ReplaceAll() {
    if (m_view->ReplaceAll(m_what->text(), m_with->text(), m_matchCase->isChecked(),
                           m_wholeWord->isChecked()) == 0)
        NotFound();
}

}  // namespace vesmar
