// The engine's only way to talk to the user during a run: the run message
// window, the progress window of a job, prompts and boxes, the run start
// dialog. The desktop program implements it with Qt windows, a headless run
// with the console (ConsoleFeedback). Every call is made on the one thread
// that runs the pipeline; prompts are modal and return the user's answer.
// This base shows nothing and answers as an unattended run does: no further
// prompts, never stop, start every prepared job.
#pragma once

#include <string>
#include <vector>

namespace vesmar {

struct _VSM_INFO;
struct _FLD_INFO;

enum class Answer { Yes, No, Cancel };

class Feedback {
public:
    virtual ~Feedback() = default;

    // Main window state: when it is minimised progress goes into its title.
    virtual bool MainMinimized() { return false; }
    virtual void SetMainTitle(const std::string& /*title*/) {}

    // Run message window (driver steps before the jobs run).
    virtual void OpenMessageWindow(const std::string& /*caption*/) {}
    virtual void SetMessageCaption(const std::string& /*caption*/) {}
    virtual void SetMessageText(const std::string& /*text*/) {}
    virtual void CloseMessageWindow() {}
    virtual void SetWaitCursor(bool /*on*/) {}

    // Progress window of one executing job; the caption is the job name.
    virtual void OpenProgress(const std::string& /*caption*/) {}
    virtual void SetProgressCaption(const std::string& /*caption*/) {}
    virtual void EnableAbort(bool /*enable*/) {}
    virtual void SetProgressRange(int /*lower*/, int /*upper*/) {}
    virtual void SetProgressPos(int /*percent*/) {}
    virtual void SetStepText(const std::string& /*text*/) {}
    virtual void SetRowCounter(long /*done*/, long /*total*/) {}
    virtual void SetSecondLine(const std::string& /*text*/) {}
    // False when no row counter or progress bar reaches anyone (a console
    // run whose standard error is not a terminal): a batch run then spares
    // the count of rows that only feeds them.
    virtual bool ShowsProgress() const { return true; }
    // Processes at most one pending user event (called once per row).
    virtual void ProcessPending() {}
    // True once the user asked the progress window to stop the job.
    virtual bool AbortRequested() { return false; }
    virtual void CloseProgress() {}

    // Boxes. Each warning is preceded by the warning beep where the platform
    // has one. `caption` is the box title.
    //
    // With ShowErr off (the "-v" switch) a failure is still told, but without
    // a box or a question: the engine hands the text to Notice instead, and
    // a prompt then takes the answer of an unattended run.
    virtual void Notice(const std::string& /*caption*/, const std::string& /*text*/) {}
    virtual void WarningBox(const std::string& /*caption*/, const std::string& /*text*/) {}
    virtual void InformationBox(const std::string& /*caption*/, const std::string& /*text*/) {}
    // Yes/No warning question (the run summary); returns Yes or No.
    virtual Answer WarningYesNo(const std::string& /*caption*/, const std::string& /*text*/) {
        return Answer::No;
    }
    // The job's prompts. A windowed implementation adds the question to the
    // text: the error prompt (Yes/No/Cancel, Cancel default) adds
    // kTextShowMoreOrStop, the reverse prompt (Yes/No) adds kTextShowMore, the
    // trace question (Yes/No, No default) adds "\n\n" and kTextAbortProcess.
    // A console implementation prints the text and asks nothing.
    virtual Answer ErrorPrompt(const std::string& /*caption*/, const std::string& /*error*/) {
        return Answer::No;
    }
    virtual Answer ReversePrompt(const std::string& /*caption*/, const std::string& /*error*/) {
        return Answer::No;
    }
    virtual Answer TraceQuestion(const std::string& /*caption*/, const std::string& /*statement*/) {
        return Answer::No;
    }

    // Run start dialog: the user edits parameter values and ticks jobs.
    // Returns false on Cancel; on OK the values and `Selected` flags are set.
    virtual bool RunStartDialog(const std::string& /*title*/, std::vector<_VSM_INFO>& /*jobs*/,
                                std::vector<_FLD_INFO>& /*parameters*/) {
        return true;
    }

    // Opens a text file (the protocol) in the text viewer.
    virtual void OpenTextFile(const std::string& /*path*/) {}

    // Repaints the main window and the run window after a modal question.
    virtual void Repaint() {}
};

// The feedback of the current process; a headless run installs the console one.
Feedback& CurrentFeedback();
void SetCurrentFeedback(Feedback* feedback);

// The process-wide abort flag: set when the user stops a job (or a stop
// signal arrives: setting it is async-signal-safe), tested by the driver
// between steps and jobs and by a job between rows.
bool AbortFlag();
void SetAbortFlag(bool on);

}  // namespace vesmar
