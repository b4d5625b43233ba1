/*
 * Counts a job's warnings and errors, logs them to the protocol and puts them before the user
 * through the current feedback. ReportError builds its message once, so log and prompt carry the
 * same text. Calls share the context's ShowMessages, which is only ever cleared here: later errors
 * are still counted and logged, but not shown.
 */
#include "engine/db/Reporting.h"

#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"

namespace vesmar {
namespace {

bool PromptsAllowed() {
    return AppSettings().ShowErr != 0;
}

// With ShowErr off no prompt is asked: the text is told once and the job
// goes on without further messages, as after the answer No.
void TellUnasked(ExecutionContext& context, const std::string& caption, const std::string& text) {
    CurrentFeedback().Notice(caption, text);
    context.ShowMessages = false;
}

}  // namespace

void Warn(const std::string& text, int& counter) {
    ++counter;
    RunFile& protocol = ProtocolFile();
    if (protocol.IsOpen())
        protocol.Write(text + "\n");
}

void ReportError(ExecutionContext& context, unsigned code, const std::string& text, int& counter) {
    ++counter;
    std::string message = GetErrorText(code, text);
    // Must precede the write, or the protocol would lack the row's message line.
    PrefixMessageLine(context, message);
    RunFile& protocol = ProtocolFile();
    if (protocol.IsOpen())
        protocol.Write(message + "\n");
    if (context.ShowMessages)
        AskShowMore(context, context.JobName, message);
}

void AskShowMore(ExecutionContext& context, const std::string& caption, const std::string& text) {
    Feedback& feedback = CurrentFeedback();
    // ShowMessages is not tested here; a caller that wants silence checks it first, as ReportError
    // does.
    if (!PromptsAllowed()) {
        TellUnasked(context, caption, text);
        return;
    }
    // The prompt adds its question to the text itself.
    if (feedback.ReversePrompt(caption, text) == Answer::No)
        context.ShowMessages = false;
    feedback.Repaint();
}

Answer AskShowMoreOrStop(ExecutionContext& context, const std::string& caption,
                         const std::string& text) {
    Feedback& feedback = CurrentFeedback();
    if (!PromptsAllowed()) {
        TellUnasked(context, caption, text);
        // Answering No rather than Cancel lets the job go on unattended.
        return Answer::No;
    }
    const Answer answer = feedback.ErrorPrompt(caption, text);
    if (answer == Answer::No)
        context.ShowMessages = false;
    feedback.Repaint();
    return answer;
}

void PrefixMessageLine(const ExecutionContext& context, std::string& text) {
    // With both flags set, MessageLine "Row 7" and text "Bad" give "Row 7:", a line break, then
    // "Bad".
    if (context.HasMessageLine && context.HasRunWindow)
        text = context.MessageLine + ":\n" + text;
}

}  // namespace vesmar
