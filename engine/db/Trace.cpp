/*
 * Takes a statement through three steps: the setting for its kind decides whether it is traced at
 * all, the expanded text is then written to the protocol, and last the user is told or asked. The
 * protocol and the user's part do not depend on each other, so with WriteOpr off the notice or
 * question still comes. The caller has to heed the result before it runs the statement.
 */
#include "engine/db/Trace.h"

#include <ctime>

#include "engine/db/ExpandParameters.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/LocalTime.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

bool TraceSwitch(TraceKind kind) {
    const Settings& settings = AppSettings();
    switch (kind) {
        case TraceKind::Select:
            return settings.TraceSel != 0;
        case TraceKind::Command:
            return settings.TraceCmd != 0;
        case TraceKind::Insert:
        case TraceKind::Update:
        case TraceKind::Delete:
        case TraceKind::Change:
            return settings.TraceOpr != 0;
    }
    return false;
}

// The header line of the protocol entry; empty for a statement of no kind.
std::string Header(TraceKind kind) {
    switch (kind) {
        case TraceKind::Select:
            return LoadString(kTextTraceSelect);
        case TraceKind::Insert:
            return LoadString(kTextTraceInsert);
        case TraceKind::Update:
            return LoadString(kTextTraceUpdate);
        case TraceKind::Delete:
            return LoadString(kTextTraceDelete);
        case TraceKind::Command:
            return LoadString(kTextTraceCommand);
        case TraceKind::Change:
            break;
    }
    return {};
}

}  // namespace

bool TraceStatement(ExecutionContext& context, TraceKind kind, const std::string& statement,
                    const FieldList& parameters) {
    // An untraced statement may run, so this gives true, before any work on expanding the text.
    if (!TraceSwitch(kind))
        return true;
    const std::string expanded = ExpandParameters(statement, parameters);
    RunFile& protocol = ProtocolFile();
    if (protocol.IsOpen() && AppSettings().WriteOpr != 0) {
        // A Change has an empty header, so its text follows the time directly; the blank line
        // parts the entries.
        protocol.Write(FormatLocalTime(std::time(nullptr), "%d.%m.%Y %H:%M:%S: ") + Header(kind) +
                       expanded + "\n\n");
    }
    Feedback& feedback = CurrentFeedback();
    // Without boxes the statement is told and runs.
    if (AppSettings().ShowErr == 0) {
        feedback.Notice(context.JobName, expanded);
        return true;
    }

    const Answer answer = feedback.TraceQuestion(context.JobName, expanded);
    feedback.Repaint();
    // Yes means stop here; with any other answer the statement runs.
    if (answer == Answer::Yes) {
        context.Stopped = true;
        return false;
    }
    return true;
}

}  // namespace vesmar
