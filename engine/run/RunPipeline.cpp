#include "engine/run/RunPipeline.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "engine/db/Values.h"
#include "engine/job/Vesmar.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/LocalTime.h"
#include "engine/run/ChangeLogFile.h"
#include "engine/run/Overrides.h"
#include "engine/run/RunSummary.h"
#include "engine/run/StopSignals.h"
#include "engine/run/SteppingRead.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "engine/pipeline/ParameterList.h"
#include "engine/pipeline/Password.h"
#include "engine/pipeline/PipelineFile.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

const std::string& Text(unsigned id) {
    return LoadString(id);
}

// What a run stopped by a signal says of it; empty while no signal came.
std::string StopSignalText() {
    const int signal = StopSignal();
    return signal == 0 ? std::string() : FormatString(kTextStoppedBySignal, {SignalName(signal)});
}

// The state of one run: files, connections, jobs and counters.
class PipelineRun {
public:
    PipelineRun(const std::string& path, const std::string& title, int type, bool interactive,
                const std::string* overrides, const RunOptions& options)
        : m_path(path),
          m_title(title),
          m_type(type),
          m_interactive(interactive),
          m_overrides(overrides),
          m_options(options),
          m_settings(AppSettings()),
          m_ui(CurrentFeedback()) {}

    int Run(RunOutcome* outcome);

private:
    bool WriteSteps() const { return ProtocolFile().IsOpen() && m_settings.WriteOpr; }
    // Batch mode's rows per batch: the run's option, else the setting.
    int BatchRows() const { return m_options.BatchRows.value_or(m_settings.BatchRows); }
    void Step(unsigned id) {
        if (WriteSteps())
            ProtocolFile().WriteStep(Text(id));
    }
    void Show(const std::string& text) {
        if (m_minimized) {
            m_ui.SetMainTitle(text);
        } else {
            m_ui.SetMessageText(text);
        }
    }
    void Caption(const std::string& text) {
        if (m_minimized) {
            m_ui.SetMainTitle(text);
        } else {
            m_ui.SetMessageCaption(text);
        }
    }
    void CloseMessageWindow();
    // A warning box with ShowErr on; otherwise the same text without a box.
    void Warning(const std::string& caption, const std::string& text) {
        if (m_settings.ShowErr) {
            m_ui.WarningBox(caption, text);
        } else {
            m_ui.Notice(caption, text);
        }
    }

    void OpenProtocol();
    void OpenMessagesFile();
    bool OpenOutputFiles(std::string& error);
    void CloseChangeLog();
    void WriteDryRunLine(unsigned id);
    void WriteSummary(int result, RunOutcome& outcome);
    bool ReadPipelineStep(std::string& error);
    bool Connect(const std::string& connect, unsigned stepId, unsigned infoId, unsigned failureCode,
                 ConnectionHandle& handle, ConnectionInfo& info, std::string& error);
    // The source's connection string for this run (a batch run reads step
    // by step where that keeps memory flat); notes in m_sourceSteps whether
    // it differs from the pipeline's.
    std::string ChooseSourceConnect() {
        if (BatchRows() <= 0)
            return m_pipeline.SourceConnect;
        const std::string connect =
            WithSteppingRead(m_pipeline.SourceConnect, m_pipeline.DestConnect);
        m_sourceSteps = connect != m_pipeline.SourceConnect;
        return connect;
    }
    // A run in parts: the first job that cannot be split, before any job
    // is prepared (a job that creates its table or subtable would create it
    // anew in each part, dropping the rows of the others).
    bool RefusesParts(std::string& error) const;
    void PrepareJobs();
    void ExecuteJobs();
    void CloseConnections();
    void ReportLostProtocolLines();
    void FinishMessagesFile();
    int NormalEnding();
    int FailureEnding(const std::string& error);

    const std::string& m_path;
    const std::string& m_title;
    const int m_type;
    const bool m_interactive;
    const std::string* m_overrides;
    const RunOptions& m_options;
    Settings& m_settings;
    Feedback& m_ui;

    std::time_t m_start = 0;
    bool m_openedProtocol = false;
    bool m_minimized = false;
    bool m_messageWindow = false;
    bool m_jobsStarted = false;
    int m_warnings = 0;
    int m_errors = 0;
    int m_failedPreparations = 0;
    std::string m_stopError;
    // Why the run in parts stopped after the preparation; empty when no job
    // refused to be split.
    std::string m_partRefusal;

    _PPL_INFO m_pipeline;
    FieldList m_parameters;
    ConnectionHandle m_sourceHandle;
    ConnectionHandle m_destHandle;
    ConnectionInfo m_sourceInfo;
    ConnectionInfo m_destInfo;
    // The source was connected to read step by step or through a cursor,
    // which its own connection string did not ask for.
    bool m_sourceSteps = false;
    std::vector<std::unique_ptr<CVesmar>> m_jobs;
    std::vector<JobOutcome> m_jobOutcomes;
    ChangeLogFile m_changes;
};

// The name a registered pipeline of this file has; the file's own name
// otherwise.
std::string PipelineName(const Settings& settings, const std::string& path) {
    const std::string file = std::filesystem::path(path).filename().string();
    for (const _PPL& entry : settings.Pipelines) {
        if (settings.DirPpl + entry.File == path || strcasecmp(entry.File.c_str(), file.c_str()) == 0)
            return entry.Name;
    }
    return file;
}

void PipelineRun::OpenProtocol() {
    if (ProtocolFile().IsOpen())
        return;
    const std::string path = m_settings.DirLog + m_settings.FileLog;
    // No protocol is set up (neither folder nor file, as on a fresh
    // install): the run keeps none and has nothing to say about it.
    if (path.empty())
        return;
    if (ProtocolFile().OpenAppend(path)) {
        m_openedProtocol = true;
    } else {
        Warning(Text(kTextAppTitle), GetErrorText(22, path));
    }
}

void PipelineRun::OpenMessagesFile() {
    MessagesFileName().clear();
    if (m_type != kImport || !m_settings.WriteMsg)
        return;
    const std::string name = FormatLocalTime(m_start, "%d-%m-%Y_%H-%M-%S_") + m_settings.FileMsg;
    if (MessagesFile().Create(m_settings.DirLog + name)) {
        MessagesFileName() = name;
        return;
    }
    const std::string error = GetErrorText(22, name);
    if (ProtocolFile().IsOpen())
        ProtocolFile().Write(error + "\n");
    Warning(Text(kTextAppTitle), error);
}

// The run's own output files: a change log that cannot be opened, or a
// summary that could not be written at the end, stops the run before it
// changes anything.
bool PipelineRun::OpenOutputFiles(std::string& error) {
    const std::string& summary = m_options.SummaryPath;
    if (!summary.empty() && summary != "-") {
        std::string folder = std::filesystem::path(summary).parent_path().string();
        if (folder.empty())
            folder = ".";
        if (access(folder.c_str(), W_OK) != 0) {
            error = FormatString(kTextSummaryFileFailed, {summary});
            return false;
        }
    }
    if (m_options.ChangesPath.empty())
        return true;
    std::string reason;
    if (m_changes.Open(m_options.ChangesPath, IsoLocalTime(m_start), m_options.DryRun, reason))
        return true;
    error = FormatString(kTextChangesFileFailed, {m_options.ChangesPath}) + "\n" + reason;
    return false;
}

// A change log that lost lines is no audit of the run: the run says so and
// counts it as a warning.
void PipelineRun::CloseChangeLog() {
    if (!m_changes.IsOpen() || m_changes.Close())
        return;
    ++m_warnings;
    const std::string text = FormatString(kTextChangesFileFailed, {m_options.ChangesPath});
    if (ProtocolFile().IsOpen())
        ProtocolFile().Write(text + "\n");
    Warning(Text(kTextAppTitle), text);
}

void PipelineRun::WriteDryRunLine(unsigned id) {
    if (m_options.DryRun && ProtocolFile().IsOpen())
        ProtocolFile().WriteStep(Text(id));
}

void PipelineRun::WriteSummary(int result, RunOutcome& outcome) {
    if (m_options.SummaryPath.empty())
        return;
    RunSummary summary;
    summary.PipelineFile = m_path;
    summary.PipelineName = PipelineName(m_settings, m_path);
    summary.DryRun = m_options.DryRun;
    summary.Part = m_options.Part;
    summary.ExitStatus = ExitStatusOf(result, outcome);
    summary.Outcome = &outcome;
    std::string reason;
    if (WriteRunSummary(m_options.SummaryPath, summary, reason))
        return;
    // The summary is the scheduler's record of the run: without it the run
    // did not end cleanly.
    ++outcome.Warnings;
    Warning(Text(kTextAppTitle),
            FormatString(kTextSummaryFileFailed, {m_options.SummaryPath}) + "\n" + reason);
}

bool PipelineRun::ReadPipelineStep(std::string& error) {
    if (m_path.empty()) {
        error = GetErrorText(2);
        return false;
    }
    Step(kTextReadPipeline);
    Caption(Text(kTextInitPipeline));
    Show(Text(kTextReadPipeline));
    if (!ReadPipeline(m_path, m_pipeline)) {
        error = GetErrorText(21, m_path);
        return false;
    }
    if (!m_pipeline.FileProblem.empty()) {
        error = m_pipeline.FileProblem;
        return false;
    }
    // A table name cut short would name another table: no job runs then.
    std::string unreadable;
    for (const _VSM_INFO& job : m_pipeline.Jobs) {
        if (job.UnreadableName.empty())
            continue;
        if (!unreadable.empty())
            unreadable += "\n";
        unreadable += FormatString(kTextNameNotRead, {job.Name, job.UnreadableName});
    }
    if (!unreadable.empty()) {
        error = unreadable;
        return false;
    }
    // Jobs the reader could not take are errors of the run (the reader has
    // shown them); a file left without any job stops it.
    for (const std::string& problem : m_pipeline.ReadProblems) {
        ++m_errors;
        if (ProtocolFile().IsOpen())
            ProtocolFile().Write(problem + "\n");
    }
    if (!m_pipeline.ReadProblems.empty() && m_pipeline.Jobs.empty()) {
        error = Text(kTextNoJobLeft);
        return false;
    }
    Step(kTextInitParameters);
    Show(Text(kTextInitParameters));
    if (!ParseParameters(m_pipeline.Parameters, m_parameters)) {
        error = GetErrorText(33);
        return false;
    }
    if (m_overrides && !m_overrides->empty())
        ApplyOverrides(m_parameters, *m_overrides);
    // A value that its type cannot take would fail only in the job that
    // uses it, after the jobs before it (or its own deletions) ran.
    return CheckParameterValues(m_parameters, error);
}

// Serves source and destination alike; the caller supplies the text ids, the failure code and the
// places for handle and info. `error` is set only when the result is false.
bool PipelineRun::Connect(const std::string& connect, unsigned stepId, unsigned infoId,
                          unsigned failureCode, ConnectionHandle& handle, ConnectionInfo& info,
                          std::string& error) {
    Step(stepId);
    Caption(Text(kTextConnecting));
    Show(Text(stepId));
    std::string driverError;
    bool connected = false;
    // A password that cannot be decrypted ends the attempt here, before an environment is
    // allocated or the driver is called.
    if (HasUndecryptablePassword(connect)) {
        driverError = PasswordNotDecryptableText();
    } else {
        std::string envError;
        // The environment is shared and allocated on first need, so the destination reuses the one
        // the source connection got.
        connected =
            SharedEnvironment().Get() != SQL_NULL_HENV || SharedEnvironment().Allocate(envError);
        if (!connected) {
            driverError = envError;
        } else {
            connected = handle.Connect(SharedEnvironment(), connect, driverError);
        }
    }
    if (!connected) {
        // This text reaches the protocol and perhaps a warning box, so the connect string goes
        // through MaskPassword first.
        error = GetErrorText(failureCode, MaskPassword(connect) + "\n" + driverError);
        return false;
    }
    Step(infoId);
    Show(Text(infoId));
    LoadConnectionInfo(handle.Get(), info);

    // Sessions of these two DBMS read dates in the day.month.year form the
    // program writes.
    const char* dateFormat = nullptr;
    if (info.DbmsName == "Oracle")
        dateFormat = "alter session set nls_date_format='dd.mm.yyyy'";
    if (info.DbmsName == "MS SQL")
        dateFormat = "set dateformat dmy";
    if (dateFormat) {
        StatementHandle statement;
        if (statement.Allocate(handle.Get())) {
            SQLExecDirect(statement.Get(),
                          reinterpret_cast<SQLCHAR*>(const_cast<char*>(dateFormat)), SQL_NTS);
        }
    }
    return true;
}

bool PipelineRun::RefusesParts(std::string& error) const {
    if (!m_options.Part.IsSet())
        return false;
    for (const _VSM_INFO& job : m_pipeline.Jobs) {
        if (job.Process == kCreate || (job.Schema == kComplex && job.SubProcess == kCreate)) {
            error = job.Name + ":\n" + Text(kTextPartCreate);
            return true;
        }
    }
    return false;
}

void PipelineRun::PrepareJobs() {
    Caption(Text(kTextInitJob));
    JobOptions jobOptions;
    jobOptions.DryRun = m_options.DryRun;
    jobOptions.DeleteLimit = std::max(0, m_options.DeleteLimit.value_or(m_settings.DeleteLimit));
    jobOptions.Changes = m_changes.IsOpen() ? &m_changes : nullptr;
    jobOptions.Part = m_options.Part;
    for (_VSM_INFO& job : m_pipeline.Jobs) {
        if (WriteSteps())
            ProtocolFile().WriteStep(Text(kTextInitJob) + ": " + job.Name);
        if (!m_minimized)
            m_ui.SetMessageText(job.Name);
        m_jobs.push_back(
            std::make_unique<CVesmar>(m_type, m_sourceInfo, m_destInfo, job, m_parameters));
        m_jobs.back()->SetOptions(jobOptions);
        std::string error;
        m_jobs.back()->SetBatchRows(BatchRows(), m_pipeline.DestConnect, m_sourceSteps);
        job.Prepared = m_jobs.back()->Prepare(error) ? 1 : 0;
        job.Selected = m_jobs.back()->IsReady() ? 1 : 0;
        JobOutcome& outcome = m_jobOutcomes.emplace_back();
        outcome.Name = job.Name;
        outcome.Prepared = job.Prepared != 0;
        // A job that cannot keep to its part would take every row in every
        // part: the run stops before any job runs.
        if (job.Prepared && !m_jobs.back()->PreparePart(error)) {
            m_partRefusal = job.Name + ":\n" + error;
            return;
        }
        if (job.Prepared)
            continue;
        outcome.Error = error;
        ++m_failedPreparations;
        if (ProtocolFile().IsOpen())
            ProtocolFile().Write(error + "\n");
        Warning(job.Name, error);
    }
}

void PipelineRun::ExecuteJobs() {
    m_jobsStarted = true;
    // Every job reads the source and writes the destination: once either
    // connection is gone, no further job starts.
    bool connectionLost = false;
    bool stoppedJob = false;
    for (std::size_t i = 0; i < m_jobs.size() && !AbortFlag(); ++i) {
        _VSM_INFO& job = m_pipeline.Jobs[i];
        if (!job.Prepared || !job.Selected)
            continue;
        if (connectionLost) {
            if (ProtocolFile().IsOpen())
                ProtocolFile().WriteStep(FormatString(kTextJobNotStarted, {job.Name}));
            continue;
        }
        if (WriteSteps()) {
            ProtocolFile().WriteStep(FormatString(kTextStartJob, {job.Name}));
        }
        std::string error;
        JobOutcome& outcome = m_jobOutcomes[i];
        outcome.Ran = true;
        const auto started = std::chrono::steady_clock::now();
        bool ran = m_jobs[i]->Execute(error, m_warnings, m_errors);
        outcome.Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        outcome.Counts = m_jobs[i]->Counts();
        // A job that a signal stopped did not do all its work: that is its
        // failure, unless it failed of something else first.
        if (ran && StopSignal() != 0) {
            error = StopSignalText();
            ran = false;
        }
        if (!ran && StopSignal() != 0)
            stoppedJob = true;
        if (ran)
            continue;
        outcome.Error = error;
        ++m_errors;
        const std::string text = job.Name + ":\n" + error;
        if (ProtocolFile().IsOpen())
            ProtocolFile().WriteStep(text);
        Warning(job.Name, text);
        connectionLost =
            ConnectionLost(m_destHandle.Get()) || ConnectionLost(m_sourceHandle.Get());
    }
    if (AbortFlag() && ProtocolFile().IsOpen())
        ProtocolFile().WriteStep(Text(kTextRunAborted));
    // The run says that a signal stopped it; one that came between the
    // jobs, stopping none of them, is the run's own error.
    if (StopSignal() != 0) {
        m_stopError = StopSignalText();
        if (!stoppedJob)
            ++m_errors;
    }
}

// Can be called twice: m_messageWindow is cleared after closing, so a later call leaves the window
// and the cursor alone. When minimized, it puts the application title back over the progress text.
void PipelineRun::CloseMessageWindow() {
    if (m_minimized) {
        m_ui.SetMainTitle(Text(kTextAppTitle));
    } else if (m_messageWindow) {
        m_ui.CloseMessageWindow();
        m_ui.SetWaitCursor(false);
        m_messageWindow = false;
    }
}

// A protocol that stopped taking lines (a full disk, say) is no record of the
// run: the user hears of it once, and the run counts it as a warning.
void PipelineRun::ReportLostProtocolLines() {
    if (!ProtocolFile().IsOpen() || !ProtocolFile().WriteFailed())
        return;
    ++m_warnings;
    Warning(Text(kTextAppTitle), GetErrorText(23, ProtocolFile().Path()));
}

void PipelineRun::CloseConnections() {
    // Jobs go first, last first, while their connections are still open.
    while (!m_jobs.empty()) m_jobs.pop_back();
    m_destHandle.Disconnect();
    m_sourceHandle.Disconnect();
}

// Closes the messages file and copies it to DirMsg. A file that lost lines
// or whose copy failed is reported once, like a protocol that lost its
// lines, and counts as a warning.
void PipelineRun::FinishMessagesFile() {
    if (!MessagesFile().IsOpen())
        return;
    const bool lostLines = MessagesFile().WriteFailed();
    MessagesFile().Close();
    const std::string& name = MessagesFileName();
    std::string failedPath = lostLines ? m_settings.DirLog + name : std::string();
    if (strcasecmp(m_settings.DirMsg.c_str(), m_settings.DirLog.c_str()) != 0) {
        std::error_code error;
        std::filesystem::copy_file(m_settings.DirLog + name, m_settings.DirMsg + name,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error && failedPath.empty())
            failedPath = m_settings.DirMsg + name;
    }
    if (failedPath.empty())
        return;
    ++m_warnings;
    const std::string text = GetErrorText(23, failedPath);
    if (ProtocolFile().IsOpen())
        ProtocolFile().Write(text + "\n");
    Warning(Text(kTextAppTitle), text);
}

int PipelineRun::NormalEnding() {
    CloseConnections();
    CloseChangeLog();
    // Before the end lines, so that a failure of the file stands in the run.
    FinishMessagesFile();
    WriteDryRunLine(kTextDryRunEnd);
    if (ProtocolFile().IsOpen()) {
        ProtocolFile().WriteStep(Text(kTextRunStop));
        ProtocolFile().Write(">>> STOP VESMAR\n");
    }
    const std::string protocolPath = ProtocolFile().Path();
    ReportLostProtocolLines();
    if (m_openedProtocol)
        ProtocolFile().Close();
    if (m_interactive) {
        if (m_warnings || m_errors) {
            const std::string text = Text(kTextFinishedWithErrors) + "\n\n" +
                                     FormatString(kTextWarningsErrors, {std::to_string(m_warnings),
                                                                        std::to_string(m_errors)});
            if (!m_settings.ShowErr) {
                m_ui.Notice(m_title, text);
            } else if (m_ui.WarningYesNo(m_title, text + "\n\n" + Text(kTextShowProtocol)) ==
                       Answer::Yes) {
                m_ui.OpenTextFile(protocolPath);
            }
        } else if (!m_warnings && !m_errors && m_jobsStarted && !m_minimized) {
            m_ui.InformationBox(m_title, Text(kTextFinishedOk));
        }
    }
    return 1;
}

int PipelineRun::FailureEnding(const std::string& error) {
    m_stopError = error;
    CloseConnections();
    CloseChangeLog();
    FinishMessagesFile();
    WriteDryRunLine(kTextDryRunEnd);
    if (ProtocolFile().IsOpen()) {
        ProtocolFile().Write(error + "\n");
        ProtocolFile().Write(">>> STOP VESMAR\n");
    }
    ReportLostProtocolLines();
    if (m_openedProtocol)
        ProtocolFile().Close();
    CloseMessageWindow();
    if (m_interactive)
        Warning(m_title, error);
    return 0;
}

int PipelineRun::Run(RunOutcome* outcome) {
    m_start = std::time(nullptr);
    OpenProtocol();
    if (WriteSteps()) {
        ProtocolFile().Write("\n>>> START VESMAR\n");
        ProtocolFile().Write(FormatLocalTime(m_start, "%d.%m.%Y %H:%M:%S: ") + Text(kTextRunStart) +
                             "\n");
    }
    WriteDryRunLine(kTextDryRunStart);
    for (const std::string& warning : m_options.Warnings) {
        ++m_warnings;
        if (ProtocolFile().IsOpen())
            ProtocolFile().Write(warning + "\n");
        Warning(Text(kTextAppTitle), warning);
    }
    if (m_options.Part.IsSet() && ProtocolFile().IsOpen()) {
        ProtocolFile().WriteStep(FormatString(
            kTextPartStep,
            {std::to_string(m_options.Part.Index), std::to_string(m_options.Part.Count)}));
    }
    OpenMessagesFile();

    m_minimized = m_ui.MainMinimized();
    if (!m_minimized) {
        m_ui.OpenMessageWindow(Text(kTextAppTitle));
        m_ui.SetWaitCursor(true);
        m_messageWindow = true;
    }

    int result = 0;
    std::string error;
    if (!OpenOutputFiles(error)) {
        result = FailureEnding(error);
    } else if (!ReadPipelineStep(error)) {
        result = FailureEnding(error);
    } else if (AbortFlag()) {
        result = FailureEnding(StopSignalText());
    } else if (!Connect(ChooseSourceConnect(), kTextConnectSource, kTextSourceInfo, 24, m_sourceHandle,
                        m_sourceInfo, error)) {
        result = FailureEnding(error);
    } else if (AbortFlag()) {
        result = FailureEnding(StopSignalText());
    } else if (!Connect(m_pipeline.DestConnect, kTextConnectDest, kTextDestInfo, 25, m_destHandle,
                        m_destInfo, error)) {
        result = FailureEnding(error);
    } else if (AbortFlag()) {
        result = FailureEnding(StopSignalText());
    } else if (RefusesParts(error)) {
        result = FailureEnding(error);
    } else {
        PrepareJobs();
        if (!m_partRefusal.empty()) {
            result = FailureEnding(m_partRefusal);
        } else {
            CloseMessageWindow();
            const bool start =
                !m_interactive ||
                (!AbortFlag() && m_ui.RunStartDialog(m_title, m_pipeline.Jobs, m_parameters));
            if (start)
                ExecuteJobs();
            result = NormalEnding();
        }
    }
    RunOutcome ended;
    ended.Warnings = m_warnings;
    ended.Errors = m_errors;
    ended.FailedPreparations = m_failedPreparations;
    ended.StopError = m_stopError;
    ended.StopSignal = StopSignal();
    ended.Start = m_start;
    ended.End = std::time(nullptr);
    ended.Jobs = std::move(m_jobOutcomes);
    WriteSummary(result, ended);
    if (outcome)
        *outcome = std::move(ended);
    return result;
}

}  // namespace

int ExitStatusOf(int result, const RunOutcome& outcome) {
    // A run stopped by a signal did not do all its work.
    if (StopSignal() != 0)
        return 1;
    if (result == 0)
        return 2;
    if (outcome.Warnings || outcome.Errors || outcome.FailedPreparations)
        return 1;
    return 0;
}

int RunPipeline(const std::string& path, const std::string& title, int type, bool interactive,
                const std::string* overrides, RunOutcome* outcome, const RunOptions& options) {
    PipelineRun run(path, title, type, interactive, overrides, options);
    return run.Run(outcome);
}

}  // namespace vesmar
