/*
 * Shows a running job to the user from the same thread that runs it. Step, row and second-line
 * texts are only remembered when set; Flush hands the changed ones to the progress window once an
 * interval has passed, or at once before a box opens. ProcessPending handles events at its own
 * pace, which is how a click in the progress window gets through during a job. The windows are
 * held in QPointers and may be absent, so the methods check for them before use.
 */
#include "app/GuiFeedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/MainFrame.h"
#include "app/RunWindows.h"
#include "app/UiText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// While a box waits for the user the pointer is the usual arrow, even
// inside a job that shows the wait cursor.
class ArrowWhileAsking {
public:
    // Qt keeps override cursors on a stack: this arrow covers the wait cursor, and the
    // destructor's restore uncovers it again.
    ArrowWhileAsking() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowWhileAsking() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take the job's wait cursor off the stack.
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;
};

// A modal box with the given buttons and default; the user's answer.
Answer Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& caption, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault) {
    const ArrowWhileAsking arrow;
    QMessageBox box(icon, Q(caption), text, buttons, parent);
    box.setDefaultButton(byDefault);
    const int answer = box.exec();
    // Esc gives Cancel when that button is shown, and No in a box with only Yes and No.
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    return Answer::Cancel;
}

}  // namespace

GuiFeedback::GuiFeedback() {
    // Must run before the first elapsed(), which has no defined value on a clock that was never
    // started.
    m_clock.start();
}

GuiFeedback::~GuiFeedback() {
    // Both windows are children of the main window, which may already have destroyed them; the
    // QPointers are then null and these deletes do nothing.
    delete m_progress;
    delete m_message;
    // However deep the nesting, only one wait cursor was set, so one restore is enough.
    if (m_waitCursors > 0)
        QApplication::restoreOverrideCursor();
}

QWidget* GuiFeedback::Owner() const {
    // Boxes open over the progress window while it is visible, so they do not end up behind it.
    if (m_progress && m_progress->isVisible())
        return m_progress;
    return CMainFrame::Instance();
}

bool GuiFeedback::MainMinimized() {
    CMainFrame* main = CMainFrame::Instance();
    // A hidden main window counts as minimised; with no main window the answer is false.
    return main && (main->isMinimized() || main->isHidden());
}

void GuiFeedback::SetMainTitle(const std::string& title) {
    if (CMainFrame* main = CMainFrame::Instance())
        main->setWindowTitle(Q(title));
}

void GuiFeedback::OpenMessageWindow(const std::string& caption) {
    delete m_message;
    m_message = new CMessageDlg(Q(caption), CMainFrame::Instance());
    m_message->show();
    // Painted at once, since the engine may go into a long call before events are handled again.
    m_message->repaint();
}

void GuiFeedback::SetMessageCaption(const std::string& caption) {
    if (m_message)
        m_message->setWindowTitle(Q(caption));
}

void GuiFeedback::SetMessageText(const std::string& text) {
    if (!m_message)
        return;
    // User input stays queued during this round, so a click cannot start another action in the
    // middle of connecting.
    m_message->SetText(Q(text));
    // The driver's steps come between long calls (connecting): the window
    // is painted now, not when the run is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void GuiFeedback::CloseMessageWindow() {
    // The QPointer becomes null, so later caption and text calls are ignored until a window opens
    // again.
    delete m_message;
}

// The engine nests wait cursors (the job, each statement inside it); only
// the outermost one changes the cursor, since every change of the
// application's cursor visits every window.
void GuiFeedback::SetWaitCursor(bool on) {
    if (on) {
        // On, on, off, off takes the count through 1, 2, 1, 0: the cursor changes at the first and
        // the last call only.
        if (m_waitCursors++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitCursors > 0) {
        // An off without a matching on never gets here, so the count cannot fall below zero.
        if (--m_waitCursors == 0)
            QApplication::restoreOverrideCursor();
    }
}

void GuiFeedback::OpenProgress(const std::string& caption) {
    delete m_progress;
    // Clears what an earlier job left unshown, which would otherwise appear in the new window.
    m_step.clear();
    m_second.clear();
    m_done = m_total = 0;
    m_stepDirty = m_secondDirty = m_rowsDirty = false;
    m_progress = new CProgressDlg(Q(caption), CMainFrame::Instance());
    m_progress->Start();
    m_lastEvents = m_clock.elapsed();
    // Set one interval back so the first text shows without delay: opened at 5000 ms this holds
    // 4950, and a step text set at 5000 finds the full 50 ms gone.
    m_lastFlush = m_lastEvents - kEventInterval.count();
}

void GuiFeedback::SetProgressCaption(const std::string& caption) {
    if (m_progress)
        m_progress->SetCaption(Q(caption));
}

void GuiFeedback::EnableAbort(bool enable) {
    if (m_progress)
        m_progress->EnableAbort(enable);
}

void GuiFeedback::SetProgressRange(int lower, int upper) {
    if (m_progress)
        m_progress->SetRange(lower, upper);
}

// The bar moves once per percent, seldom enough to follow at once.
void GuiFeedback::SetProgressPos(int percent) {
    if (m_progress)
        m_progress->SetPos(percent);
}

void GuiFeedback::SetStepText(const std::string& text) {
    m_step = text;
    m_stepDirty = true;
    FlushWhenDue();
}

void GuiFeedback::SetRowCounter(long done, long total) {
    m_done = done;
    m_total = total;
    m_rowsDirty = true;
    FlushWhenDue();
}

void GuiFeedback::SetSecondLine(const std::string& text) {
    m_second = text;
    m_secondDirty = true;
    FlushWhenDue();
}

// A step that takes long (reading the source) shows its text at once; row
// texts that follow each other quickly show a few times a second.
void GuiFeedback::FlushWhenDue() {
    const qint64 now = m_clock.elapsed();
    if (now - m_lastFlush < kEventInterval.count())
        return;
    // With events last handled 120 ms ago the window is repainted here; at 80 ms painting is left
    // to ProcessPending, the limit being twice the 50 ms interval.
    Flush();
    // Between rows the next event round paints the window; a step that
    // handles no events (reading the source) is painted now.
    if (m_progress && m_progress->isVisible() && now - m_lastEvents > 2 * kEventInterval.count())
        m_progress->repaint();
}

void GuiFeedback::Flush() {
    m_lastFlush = m_clock.elapsed();
    // Without a window the changed flags stay set; OpenProgress clears them.
    if (!m_progress)
        return;
    if (m_stepDirty)
        m_progress->SetStepText(Q(m_step));
    if (m_secondDirty)
        m_progress->SetSecondLine(Q(m_second));
    if (m_rowsDirty)
        m_progress->SetRowCounter(m_done, m_total);
    m_stepDirty = m_secondDirty = m_rowsDirty = false;
}

void GuiFeedback::ProcessPending() {
    const qint64 now = m_clock.elapsed();
    // Called once per row, so most of its cost must be this clock reading: at 1 ms a row, about
    // one call in fifty goes further.
    if (now - m_lastEvents < kEventInterval.count())
        return;
    // Stamped before the events are handled, so a call made from inside one of them returns here
    // unless a whole interval has passed. Flushing first lets the new texts be painted in the same
    // round.
    m_lastEvents = now;
    Flush();
    QCoreApplication::processEvents();
}

bool GuiFeedback::AbortRequested() {
    // Only reads the window's state, so callers have to keep calling ProcessPending for a click to
    // be noticed.
    return m_progress && m_progress->AbortRequested();
}

void GuiFeedback::CloseProgress() {
    Flush();
    delete m_progress;
}

void GuiFeedback::Notice(const std::string& caption, const std::string& text) {
    m_console.Notice(caption, text);
}

void GuiFeedback::WarningBox(const std::string& caption, const std::string& text) {
    // The box runs its own event loop, which paints the progress window behind it; flushing first
    // makes that show the current row.
    Flush();
    QApplication::beep();
    const ArrowWhileAsking arrow;
    QMessageBox::warning(Owner(), Q(caption), Q(text));
}

void GuiFeedback::InformationBox(const std::string& caption, const std::string& text) {
    Flush();
    const ArrowWhileAsking arrow;
    QMessageBox::information(Owner(), Q(caption), Q(text));
}

Answer GuiFeedback::WarningYesNo(const std::string& caption, const std::string& text) {
    Flush();
    QApplication::beep();
    // Enter answers Yes.
    return Ask(Owner(), QMessageBox::Warning, caption, Q(text), QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes);
}

Answer GuiFeedback::ErrorPrompt(const std::string& caption, const std::string& error) {
    Flush();
    QApplication::beep();
    // Enter and Esc both answer Cancel, the only prompt here that can return it by a button.
    return Ask(Owner(), QMessageBox::Warning, caption, Q(error + LoadString(kTextShowMoreOrStop)),
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
}

Answer GuiFeedback::ReversePrompt(const std::string& caption, const std::string& error) {
    Flush();
    QApplication::beep();
    // Offers no Cancel: Enter answers Yes and Esc No.
    return Ask(Owner(), QMessageBox::Warning, caption, Q(error + LoadString(kTextShowMore)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

Answer GuiFeedback::TraceQuestion(const std::string& caption, const std::string& statement) {
    Flush();
    // Enter and Esc both answer No. The statement stands above the question, parted by an empty
    // line.
    return Ask(Owner(), QMessageBox::Question, caption,
               Q(statement + "\n\n" + LoadString(kTextAbortProcess)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

bool GuiFeedback::RunStartDialog(const std::string& title, std::vector<_VSM_INFO>& jobs,
                                 std::vector<_FLD_INFO>& parameters) {
    // With no dialog set the run goes ahead with the jobs and parameters as passed in.
    if (!m_startDialog)
        return true;
    return m_startDialog(title, jobs, parameters);
}

void GuiFeedback::OpenTextFile(const std::string& path) {
    if (CMainFrame* main = CMainFrame::Instance())
        main->OpenDocumentFile(Q(path));
}

void GuiFeedback::Repaint() {
    // repaint() draws at once instead of waiting for the next event round, which may be far off
    // during a job.
    if (CMainFrame* main = CMainFrame::Instance())
        main->repaint();
    if (m_progress)
        m_progress->repaint();
}

}  // namespace vesmar
