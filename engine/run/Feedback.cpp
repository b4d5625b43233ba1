/*
 * Keeps the process-wide feedback object and the abort flag. The silent object is installed from
 * the start, so CurrentFeedback has something to return before a front end sets its own.
 */
#include "engine/run/Feedback.h"

namespace vesmar {
namespace {

// Answers as a run without a screen does: nothing is asked, every question
// takes the answer that lets the run go on.
class SilentFeedback final : public Feedback {
public:
    void OpenMessageWindow(const std::string&) override {}
    void SetMessageCaption(const std::string&) override {}
    void SetMessageText(const std::string&) override {}
    void CloseMessageWindow() override {}
    void OpenProgress(const std::string&) override {}
    void SetProgressCaption(const std::string&) override {}
    void EnableAbort(bool) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void SetStepText(const std::string&) override {}
    void SetRowCounter(long, long) override {}
    void SetSecondLine(const std::string&) override {}
    void ProcessPending() override {}
    // Stays false whatever g_abort holds; the flag is read through AbortFlag.
    bool AbortRequested() override { return false; }
    void CloseProgress() override {}
    void WarningBox(const std::string&, const std::string&) override {}
    void InformationBox(const std::string&, const std::string&) override {}
    Answer WarningYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer ErrorPrompt(const std::string&, const std::string&) override { return Answer::No; }
    Answer ReversePrompt(const std::string&, const std::string&) override { return Answer::No; }
    Answer TraceQuestion(const std::string&, const std::string&) override { return Answer::No; }
    // True starts the run, with the job and parameter lists left as they came.
    bool RunStartDialog(const std::string&, std::vector<_VSM_INFO>&,
                        std::vector<_FLD_INFO>&) override {
        return true;
    }
};

SilentFeedback g_silent;
Feedback* g_current = &g_silent;
bool g_abort = false;

}  // namespace

Feedback& CurrentFeedback() { return *g_current; }

// Null brings the silent object back. The pointer is not owned: the caller must keep the object
// alive while it is installed. A PipelineRun takes its reference when constructed, so a later
// switch does not reach it.
void SetCurrentFeedback(Feedback* feedback) { g_current = feedback ? feedback : &g_silent; }

bool AbortFlag() { return g_abort; }

// The flag keeps its value until the next call, so an abort lasts until it is set to false.
void SetAbortFlag(bool on) { g_abort = on; }

}  // namespace vesmar
