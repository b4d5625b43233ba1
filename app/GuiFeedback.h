// The run feedback of the desktop program: the run message window, the
// progress window of each job, the prompts and boxes with their beeps, all
// on the user-interface thread that runs the pipeline. Between rows the
// engine asks for pending events once per row; they are handled at most
// every kEventInterval, and the progress window's texts are pushed into its
// controls only then, so a job costs about the same with the window as
// without it.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/RunWindows.h"
#include "engine/run/ConsoleFeedback.h"
#include "engine/runtime/Feedback.h"

class QWidget;

namespace vesmar {

class GuiFeedback : public Feedback {
public:
    // How often pending events are handled during a job.
    static constexpr std::chrono::milliseconds kEventInterval{50};

    // The run start dialog comes from the editors' layer.
    using StartDialog = std::function<bool(const std::string& title, std::vector<_VSM_INFO>& jobs,
                                           std::vector<_FLD_INFO>& parameters)>;

    GuiFeedback();
    ~GuiFeedback() override;

    void SetRunStartDialog(StartDialog dialog) { m_startDialog = std::move(dialog); }

    bool MainMinimized() override;
    void SetMainTitle(const std::string& title) override;

    void OpenMessageWindow(const std::string& caption) override;
    void SetMessageCaption(const std::string& caption) override;
    void SetMessageText(const std::string& text) override;
    void CloseMessageWindow() override;
    void SetWaitCursor(bool on) override;

    void OpenProgress(const std::string& caption) override;
    void SetProgressCaption(const std::string& caption) override;
    void EnableAbort(bool enable) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int percent) override;
    void SetStepText(const std::string& text) override;
    void SetRowCounter(long done, long total) override;
    void SetSecondLine(const std::string& text) override;
    void ProcessPending() override;
    bool AbortRequested() override;
    void CloseProgress() override;

    // Without boxes (ShowErr off) the text goes to standard error.
    void Notice(const std::string& caption, const std::string& text) override;
    void WarningBox(const std::string& caption, const std::string& text) override;
    void InformationBox(const std::string& caption, const std::string& text) override;
    Answer WarningYesNo(const std::string& caption, const std::string& text) override;
    Answer ErrorPrompt(const std::string& caption, const std::string& error) override;
    Answer ReversePrompt(const std::string& caption, const std::string& error) override;
    Answer TraceQuestion(const std::string& caption, const std::string& statement) override;

    bool RunStartDialog(const std::string& title, std::vector<_VSM_INFO>& jobs,
                        std::vector<_FLD_INFO>& parameters) override;
    void OpenTextFile(const std::string& path) override;
    void Repaint() override;

    // The windows of the run in progress (null when none is open).
    CMessageDlg* MessageWindow() const { return m_message; }
    CProgressDlg* ProgressWindow() const { return m_progress; }

private:
    QWidget* Owner() const;
    // Pushes the remembered texts into the progress window (now, or when
    // the last push is kEventInterval ago).
    void Flush();
    void FlushWhenDue();

    StartDialog m_startDialog;
    ConsoleFeedback m_console{stderr, 0};
    QPointer<CMessageDlg> m_message;
    QPointer<CProgressDlg> m_progress;
    QElapsedTimer m_clock;
    qint64 m_lastEvents = 0;
    qint64 m_lastFlush = 0;
    int m_waitCursors = 0;
    // Progress texts not yet shown.
    std::string m_step;
    std::string m_second;
    long m_done = 0;
    long m_total = 0;
    bool m_stepDirty = false;
    bool m_secondDirty = false;
    bool m_rowsDirty = false;
};

}  // namespace vesmar
