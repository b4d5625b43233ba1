// The feedback of a run without a screen ("vesmar -f"): every box and prompt
// text goes to standard error and no question is asked; each prompt takes the
// answer that keeps the run unattended (no further prompts, no stop). While a
// job runs and standard error is a terminal, one progress line is rewritten in
// place a few times a second; otherwise no progress is shown.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/runtime/Feedback.h"

namespace vesmar {

class ConsoleFeedback final : public Feedback {
public:
    // `out` is where texts go (standard error); `showProgress` forces the
    // progress line on or off (by default: on when `out` is a terminal).
    explicit ConsoleFeedback(std::FILE* out = stderr, int showProgress = -1);

    void OpenProgress(const std::string& caption) override;
    void SetProgressCaption(const std::string& caption) override { m_job = caption; }
    void SetStepText(const std::string& text) override;
    void SetRowCounter(long done, long total) override;
    bool ShowsProgress() const override { return m_progress; }
    void CloseProgress() override;
    // A stop signal is the console's abort button.
    bool AbortRequested() override;

    void Notice(const std::string& caption, const std::string& text) override;
    void WarningBox(const std::string& caption, const std::string& text) override;
    void InformationBox(const std::string& caption, const std::string& text) override;
    Answer WarningYesNo(const std::string& caption, const std::string& text) override;
    Answer ErrorPrompt(const std::string& caption, const std::string& error) override;
    Answer ReversePrompt(const std::string& caption, const std::string& error) override;
    Answer TraceQuestion(const std::string& caption, const std::string& statement) override;

private:
    void Print(const std::string& caption, const std::string& text);
    void DrawProgress(bool force);
    void ClearProgressLine();

    std::FILE* m_out;
    bool m_progress;
    bool m_lineShown = false;
    std::string m_job;
    std::string m_step;
    long m_done = 0;
    long m_total = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace vesmar
