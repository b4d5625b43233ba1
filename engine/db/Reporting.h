// The small reporting steps of a running job: warnings and errors counted and
// written to the protocol, the two prompts that let the user silence further
// messages or stop, and the row's message line in front of a row's failure.
// Nothing here changes a counter other than the one it is given.
#pragma once

#include <string>

#include "engine/db/ExecutionContext.h"
#include "engine/runtime/Feedback.h"

namespace vesmar {

// Counts a warning and, when the protocol is open, writes `text` and "\n".
void Warn(const std::string& text, int& counter);

// Counts an error: the message of `code` around `text`, with the row's
// message line in front (PrefixMessageLine), goes to the protocol and, while
// the job's ShowMessages is set, to AskShowMore with the job's name.
void ReportError(ExecutionContext& context, unsigned code, const std::string& text, int& counter);

// Shows `text` in the Yes/No prompt that asks whether to go on showing
// messages; No clears the job's ShowMessages. The windows are repainted.
void AskShowMore(ExecutionContext& context, const std::string& caption, const std::string& text);

// Shows `text` in the Yes/No/Cancel prompt (Cancel stops the job) and returns
// the answer; No clears the job's ShowMessages. The windows are repainted.
Answer AskShowMoreOrStop(ExecutionContext& context, const std::string& caption,
                         const std::string& text);

// When the job has a message line and a run window: `text` becomes the
// current message line, ":\n" and the text.
void PrefixMessageLine(const ExecutionContext& context, std::string& text);

}  // namespace vesmar
