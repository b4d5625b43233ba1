/*
 * Prints messages as plain lines and keeps one progress line that is redrawn in place. The setters
 * store their values and call DrawProgress, which skips redraws that come too soon. A message
 * first erases the progress line, and a later redraw brings it back below. Questions are printed
 * and answered No at once, so nothing waits for input.
 */
#include "engine/run/ConsoleFeedback.h"

#include <unistd.h>

#include "engine/run/StopSignals.h"

namespace vesmar {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

}  // namespace

// A negative showProgress lets the terminal check on `out` decide; 0 turns progress off and a
// positive value turns it on.
ConsoleFeedback::ConsoleFeedback(std::FILE* out, int showProgress)
    : m_out(out), m_progress(showProgress < 0 ? isatty(fileno(out)) != 0 : showProgress != 0) {}

void ConsoleFeedback::OpenProgress(const std::string& caption) {
    m_job = caption;
    m_step.clear();
    m_done = m_total = 0;
    m_started = std::chrono::steady_clock::now();
    // The clock's epoch normally lies far back, so the first update draws without waiting for the
    // interval.
    m_lastDrawn = {};
}

void ConsoleFeedback::SetStepText(const std::string& text) {
    m_step = text;
    DrawProgress(false);
}

void ConsoleFeedback::SetRowCounter(long done, long total) {
    m_done = done;
    m_total = total;
    DrawProgress(false);
}

void ConsoleFeedback::CloseProgress() {
    // Forced, because the last counts may have come within 250 ms of the previous redraw and been
    // skipped.
    DrawProgress(true);
    if (m_lineShown)
        std::fputc('\n', m_out);
    m_lineShown = false;
}

bool ConsoleFeedback::AbortRequested() {
    return StopSignal() != 0;
}

void ConsoleFeedback::DrawProgress(bool force) {
    if (!m_progress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastDrawn < kRedrawInterval)
        return;
    m_lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    // 500 rows after 2 seconds give 250 rows/s; the check avoids dividing by zero.
    const double rate = seconds > 0 ? m_done / seconds : 0;
    // "\r" returns to the line's start and "\033[K" erases it, so a shorter text leaves no remains
    // of a longer one.
    std::fprintf(m_out, "\r\033[K%s: %ld / %ld rows, %.0f rows/s", m_job.c_str(), m_done, m_total,
                 rate);
    // The line has no line break, so a buffered stream could hold it back without the flush.
    std::fflush(m_out);
    m_lineShown = true;
}

void ConsoleFeedback::ClearProgressLine() {
    if (!m_lineShown)
        return;
    std::fputs("\r\033[K", m_out);
    m_lineShown = false;
}

void ConsoleFeedback::Print(const std::string& caption, const std::string& text) {
    ClearProgressLine();
    if (caption.empty()) {
        std::fprintf(m_out, "%s\n", text.c_str());
    } else {
        std::fprintf(m_out, "%s: %s\n", caption.c_str(), text.c_str());
    }
    std::fflush(m_out);
}

void ConsoleFeedback::Notice(const std::string& caption, const std::string& text) {
    Print(caption, text);
}

void ConsoleFeedback::WarningBox(const std::string& caption, const std::string& text) {
    Print(caption, text);
}

void ConsoleFeedback::InformationBox(const std::string& caption, const std::string& text) {
    Print(caption, text);
}

// The summary question offers to open the protocol: nothing to open here.
Answer ConsoleFeedback::WarningYesNo(const std::string& caption, const std::string& text) {
    Print(caption, text);
    return Answer::No;
}

// The error and reverse prompts: the error is shown, no further prompts of
// this job are wanted, and the job goes on.
Answer ConsoleFeedback::ErrorPrompt(const std::string& caption, const std::string& error) {
    Print(caption, error);
    return Answer::No;
}

Answer ConsoleFeedback::ReversePrompt(const std::string& caption, const std::string& error) {
    Print(caption, error);
    return Answer::No;
}

// The trace question would stop the job before a statement: the statement is
// shown and runs.
Answer ConsoleFeedback::TraceQuestion(const std::string& caption, const std::string& statement) {
    Print(caption, statement);
    return Answer::No;
}

}  // namespace vesmar
