/*
 * Shows how far a running pipeline has got and records the user's wish to stop it. Closing either
 * window does not make it go away: the message window sets the abort flag, while the progress
 * window only notes a request that the running code has to read through AbortRequested. The
 * progress window is either visible or in title mode, where its percentage stands in the parent's
 * title. Start and changeEvent enter that mode, showEvent leaves it, and the title saved at
 * construction is put back at the end.
 */
#include "app/RunWindows.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainFrame.h"
#include "app/UiText.h"
#include "engine/runtime/Feedback.h"
#include "res/ShellTexts.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

QPushButton* MakeAbortButton(QWidget* parent) {
    auto* button = new QPushButton(UiText(kTextAbort), parent);
    button->setEnabled(false);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press the
    // abort button.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* Centred(QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

// A label whose text changes while it is shown: the text itself is what a
// screen reader reads as its name, the fixed name goes into its description.
void DescribeChangingText(QLabel* label, unsigned description) {
    label->setAccessibleName(QString());
    label->setAccessibleDescription(UiText(description));
}

// Shows a new text in such a label and announces it as the label's new name.
void ShowChangingText(QLabel* label, const QString& text) {
    // An unchanged text is not announced again, so repeated updates do not make a screen reader
    // repeat itself.
    if (label->text() == text)
        return;
    label->setText(text);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// A hidden main window counts as minimised too. Without a main window the answer is false, so
// Start shows the progress window.
bool MainMinimised(QWidget* main) {
    return main && (main->isMinimized() || main->isHidden());
}

}  // namespace

// --- CMessageDlg -------------------------------------------------------------

CMessageDlg::CMessageDlg(const QString& caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    setModal(false);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(320);
    m_text->setWordWrap(true);
    DescribeChangingText(m_text, kShellProgressStep);
    m_abort = MakeAbortButton(this);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_text, 1);
    column->addLayout(Centred(m_abort));
}

void CMessageDlg::SetText(const QString& text) {
    ShowChangingText(m_text, text);
    // Painted at once instead of queued, so the step is visible even when the event loop does not
    // run before the next one.
    m_text->repaint();
}

// Closing the window asks the run to stop at its next step.
void CMessageDlg::closeEvent(QCloseEvent* event) {
    SetAbortFlag(true);
    event->ignore();
}

// Escape would close the dialog behind the driver's back.
void CMessageDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- CProgressDlg ------------------------------------------------------------

CProgressDlg::CProgressDlg(const QString& caption, QWidget* parent)
    : QDialog(parent), m_parent(parent) {
    setWindowTitle(caption);
    setModal(false);
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    // A progress window without a parent has no minimise box.
    if (parent)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    // Taken before title mode can overwrite it; LeaveTitleMode and the destructor restore this
    // text.
    if (parent)
        m_parentTitle = parent->windowTitle().left(255);

    m_step = new QLabel(this);
    m_step->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DescribeChangingText(m_step, kShellProgressStep);
    m_second = new QLabel(this);
    m_second->setAlignment(Qt::AlignCenter);
    DescribeChangingText(m_second, kShellProgressSecond);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setAccessibleName(UiText(kShellProgressBar));
    m_rows = new QLabel(this);
    m_rows->setAlignment(Qt::AlignCenter);
    DescribeChangingText(m_rows, kShellProgressRows);
    m_abort = MakeAbortButton(this);
    connect(m_abort, &QPushButton::clicked, this, &CProgressDlg::AskAbort);

    // The texts change all the time: fixed widths keep the window still.
    const int width = fontMetrics().averageCharWidth() * 60;
    for (QLabel* label : {m_step, m_second, m_rows}) {
        label->setMinimumWidth(width);
        label->setMaximumWidth(width);
        label->setMinimumHeight(fontMetrics().height());
        // Keeps characters such as "<" in a text visible instead of letting the label read them as
        // markup.
        label->setTextFormat(Qt::PlainText);
    }
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_step);
    column->addWidget(m_second);
    column->addWidget(m_bar);
    column->addWidget(m_rows);
    column->addLayout(Centred(m_abort));
    // Has to come after the layout is filled, because the size hint is computed from its rows.
    setFixedSize(sizeHint());
}

// A job can end while the window is still in title mode, so the title is restored here as well.
// The main frame must also forget this window, or it would keep a pointer to a deleted object.
CProgressDlg::~CProgressDlg() {
    if (m_titleMode && m_parent)
        m_parent->setWindowTitle(m_parentTitle);
    if (CMainFrame* main = CMainFrame::Instance(); main && main->HiddenProgressWindow() == this)
        main->SetHiddenProgressWindow(nullptr);
}

void CProgressDlg::Start() {
    if (MainMinimised(m_parent)) {
        EnterTitleMode();
        return;
    }
    show();
}

void CProgressDlg::EnterTitleMode() {
    if (CMainFrame* main = CMainFrame::Instance(); main && main == m_parent)
        main->SetHiddenProgressWindow(this);
    // Set before ShowTitleProgress, which does nothing outside title mode.
    m_titleMode = true;
    ShowTitleProgress();
}

void CProgressDlg::LeaveTitleMode() {
    m_titleMode = false;
    if (m_parent)
        m_parent->setWindowTitle(m_parentTitle);
}

void CProgressDlg::ShowTitleProgress() {
    if (!m_titleMode || !m_parent)
        return;
    // A range of 0 to 0 has no width and gives 0 percent instead of a division by zero. With a
    // range of 0 to 250 and a value of 100 the title shows 40.
    const int width = m_bar->maximum() - m_bar->minimum();
    const int percent = width > 0 ? (m_bar->value() - m_bar->minimum()) * 100 / width : 0;
    m_parent->setWindowTitle(
        UiFormat(kShellTitleProgress, {QString::number(percent), windowTitle()}));
}

void CProgressDlg::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    ShowTitleProgress();
}

void CProgressDlg::EnableAbort(bool enable) {
    m_abort->setEnabled(enable);
}

void CProgressDlg::SetRange(int lower, int upper) {
    m_bar->setRange(lower, upper);
}

void CProgressDlg::SetPos(int position) {
    m_bar->setValue(position);
    ShowTitleProgress();
}

void CProgressDlg::SetStepText(const QString& text) {
    ShowChangingText(m_step, text);
}

void CProgressDlg::SetRowCounter(long done, long total) {
    ShowChangingText(m_rows, QString::fromStdString(FormatString(
                                 kTextRowCounter, {std::to_string(done), std::to_string(total)})));
}

void CProgressDlg::SetSecondLine(const QString& text) {
    ShowChangingText(m_second, text);
}

// No is the default button, so Enter in the question lets the job go on. Yes only sets the flag
// and disables the button, which keeps the question from being asked again.
void CProgressDlg::AskAbort() {
    const auto answer = QMessageBox::question(this, windowTitle(), UiText(kTextAbortProcess),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        m_abortRequested = true;
        m_abort->setEnabled(false);
        repaint();
    } else if (m_parent) {
        m_parent->repaint();
    }
}

void CProgressDlg::RequestAbort() {
    m_abortRequested = true;
    m_abort->setEnabled(false);
}

// The system close box stops the job without a question.
void CProgressDlg::closeEvent(QCloseEvent* event) {
    RequestAbort();
    event->ignore();
}

// Escape is the close box's key; it stops the job the same way.
void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    // Not passed on, because QDialog answers Escape with reject(), which would hide the window
    // while the job goes on.
    if (event->key() == Qt::Key_Escape) {
        RequestAbort();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Minimising the progress window minimises the main window with it and
// moves the progress into the main window's title.
void CProgressDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Without a parent there is no title to move the progress to, so the window is then minimised
    // in the usual way.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !m_parent)
        return;
    hide();
    // Cleared so that a later show() brings the window back unminimised. The change calls this
    // handler again, and that call returns early because isMinimized() is now false.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    EnterTitleMode();
    m_parent->showMinimized();
}

void CProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first show from Start ends here. In title mode, showing the window by whatever means
    // brings the progress back from the title to the window.
    if (!m_titleMode)
        return;
    LeaveTitleMode();
    if (isMinimized())
        showNormal();
    activateWindow();
    setFocus();
}

void CProgressDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (m_parent)
        m_parent->update();
}

}  // namespace vesmar
