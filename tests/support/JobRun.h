// Whole runs of pipelines for the job tests: a pipeline text built from job
// descriptions and written as the pipeline file is (Windows-1251, CR LF), one
// run through RunPipeline with the settings the test asks for, and what the
// run left behind: the outcome, the protocol and the messages file lines.
// A scripted feedback answers the prompts and can press the abort button.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/run/RunPipeline.h"
#include "engine/runtime/Settings.h"
#include "res/CodePage.h"
#include "tests/support/TestSupport.h"

namespace vesmar::test {

// One VESMAR block of a pipeline file.
struct JobText {
    std::string Name;
    std::string Schema = "COLUMNS";
    std::string ConvertText = "UNCHANGED";
    std::string Source;
    std::string Message;
    std::string Process = "ADD";
    std::string Owner;
    std::string Table;
    std::string Condition;
    std::string Columns;
    std::string Commands;
    // The subtable of a COMPLEX job (written only for that scheme).
    std::string SubSql;
    std::string SubProcess = "ADD";
    std::string SubTable;
    std::string SubCondition;
    std::string SubColumns;
    std::string SubCommands;
};

// A connection string as a pipeline file can hold it: a "}" would end the
// CONNECT block, so the driver name loses its braces.
inline std::string PipelineConnect(const std::string& connect) {
    const std::string driver = AttributeOf(connect, "DRIVER");
    return driver.empty() ? connect : WithAttribute(connect, "DRIVER", driver);
}

// The pipeline file text (UTF-8, CR LF) the pipeline card would write.
inline std::string PipelineText(const std::string& parameters, const std::string& source,
                                const std::string& dest, const std::vector<JobText>& jobs) {
    const std::string crlf = "\r\n";
    std::string text = "// test pipeline" + crlf;
    text += "PARAMETERS{" + crlf;
    if (!parameters.empty())
        text += parameters + crlf;
    text += "}" + crlf;
    text += "CONNECT{" + crlf + "Source(" + PipelineConnect(source) + ")" + crlf + "Destination(" +
            PipelineConnect(dest) + ")" + crlf + "}" + crlf;
    for (const JobText& job : jobs) {
        text += "VESMAR{" + crlf;
        text += "Name(" + job.Name + ")" + crlf;
        text += "Schema(" + job.Schema + ")" + crlf;
        text += "ConvertText(" + job.ConvertText + ")" + crlf;
        text += "Source(" + job.Source + ")" + crlf;
        const bool complex = job.Schema == "COMPLEX";
        if (complex)
            text += "SubSQL(" + job.SubSql + ")" + crlf;
        text += "Message(" + job.Message + ")" + crlf;
        text +=
            "Destination(process=" + job.Process + " owner=" + job.Owner + " table=" + job.Table;
        if (!job.Condition.empty())
            text += crlf + "condition(" + job.Condition + ")";
        if (!job.Columns.empty())
            text += crlf + "columns(" + job.Columns + ")";
        text += ")" + crlf;
        if (complex) {
            text += "Detail(process=" + job.SubProcess + " owner= table=" + job.SubTable;
            if (!job.SubCondition.empty())
                text += crlf + "condition(" + job.SubCondition + ")";
            if (!job.SubColumns.empty())
                text += crlf + "columns(" + job.SubColumns + ")";
            text += ")" + crlf;
        }
        if (!job.Commands.empty())
            text += "TabCommands(" + crlf + job.Commands + ")" + crlf;
        if (complex && !job.SubCommands.empty())
            text += "SubCommands(" + crlf + job.SubCommands + ")" + crlf;
        text += "}" + crlf;
    }
    return text;
}

// Answers the job's prompts from a script and presses the abort button of
// the progress window at a chosen row.
class ScriptedFeedback final : public Feedback {
public:
    // Answers to the error prompts, in order; once used up, `LaterAnswer`.
    std::deque<Answer> ErrorAnswers;
    Answer LaterAnswer = Answer::Yes;
    // The abort button counts as pressed from this poll on (1 = the first
    // row's poll); 0 never.
    int AbortAtPoll = 0;
    // Called at every poll with its number (1 = the first row's poll).
    std::function<void(int)> OnPoll;

    std::vector<std::string> ErrorPrompts;
    std::vector<std::string> ReversePrompts;
    std::vector<std::string> Boxes;
    // The texts of the progress window's second line (subtable rows), in
    // order, without the clearing ones.
    std::vector<std::string> SecondLines;
    int Polls = 0;
    int ProgressOpened = 0;
    int ProgressClosed = 0;
    // Whether anyone sees the progress (a console on a terminal does, one
    // writing to a file does not), and the row total it was last shown.
    bool Watched = true;
    long LastTotal = -1;
    void OpenProgress(const std::string&) override { ++ProgressOpened; }
    bool ShowsProgress() const override { return Watched; }
    void SetRowCounter(long, long total) override { LastTotal = total; }
    void SetSecondLine(const std::string& text) override {
        if (!text.empty())
            SecondLines.push_back(text);
    }
    void ProcessPending() override {
        ++Polls;
        if (OnPoll)
            OnPoll(Polls);
    }
    bool AbortRequested() override { return AbortAtPoll > 0 && Polls >= AbortAtPoll; }
    void CloseProgress() override { ++ProgressClosed; }
    void WarningBox(const std::string&, const std::string& text) override { Boxes.push_back(text); }
    Answer ErrorPrompt(const std::string&, const std::string& error) override {
        ErrorPrompts.push_back(error);
        if (ErrorAnswers.empty())
            return LaterAnswer;
        const Answer answer = ErrorAnswers.front();
        ErrorAnswers.pop_front();
        return answer;
    }
    Answer ReversePrompt(const std::string&, const std::string& error) override {
        ReversePrompts.push_back(error);
        return Answer::Yes;
    }
};

// The settings a run is made with (everything else as the defaults).
struct RunOptions {
    int ShowErr = 0;
    int TraceOpr = 0;
    int TraceCmd = 0;
    int TraceSel = 0;
    int BatchRows = 0;  // batch mode's rows per batch, 0 row mode
    int Type = kImport;
    ScriptedFeedback* Feedback = nullptr;
    // Any other feedback (the console's), used when `Feedback` is not given.
    vesmar::Feedback* OtherFeedback = nullptr;
    // What the run is asked beyond the pipeline (dry run, summary, ...).
    ::vesmar::RunOptions Run;
};

// What a run left behind. Protocol and messages are UTF-8 with "\n".
struct RunResult {
    int Result = 0;
    RunOutcome Outcome;
    std::string Protocol;
    std::vector<std::string> Messages;
    bool MessagesFileWritten = false;
};

inline std::string FileText(const std::filesystem::path& path) {
    std::string text = ToUtf8(ReadFileBytes(path.string()), CodePage::Cp1251);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// Writes the pipeline into a new folder of `dir` and runs it unattended.
inline RunResult RunPipelineText(const TempDir& dir, const std::string& pipelineText,
                                 const RunOptions& options = {}) {
    static int runNumber = 0;
    const std::filesystem::path folder = dir.Path() / ("run" + std::to_string(++runNumber));
    std::filesystem::create_directories(folder);
    const std::string logDir = folder.string() + "/";
    const std::string path = logDir + "test.ppl";
    {
        std::ofstream out(path, std::ios::binary);
        out << FromUtf8(pipelineText, CodePage::Cp1251);
    }

    Settings& settings = AppSettings();
    settings.DirLog = logDir;
    settings.DirMsg = logDir;
    settings.FileLog = "protocol.txt";
    settings.FileMsg = "messages.txt";
    settings.WriteOpr = 1;
    settings.WriteMsg = 1;
    settings.ShowErr = options.ShowErr;
    settings.TraceOpr = options.TraceOpr;
    settings.TraceCmd = options.TraceCmd;
    settings.TraceSel = options.TraceSel;
    settings.DefType = 1;
    settings.BatchRows = options.BatchRows;
    SetAbortFlag(false);
    if (options.Feedback != nullptr) {
        SetCurrentFeedback(options.Feedback);
    } else {
        SetCurrentFeedback(options.OtherFeedback);
    }

    RunResult result;
    result.Result = RunPipeline(path, "Test", options.Type, false, nullptr, &result.Outcome,
                                options.Run);
    SetCurrentFeedback(nullptr);

    result.Protocol = FileText(logDir + "protocol.txt");
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= settings.FileMsg.size() ||
            name.compare(name.size() - settings.FileMsg.size(), std::string::npos,
                         settings.FileMsg) != 0) {
            continue;
        }
        result.MessagesFileWritten = true;
        std::string text = FileText(entry.path());
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            result.Messages.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return result;
}

// Occurrences of `piece` in `text`.
inline int CountOf(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t pos = text.find(piece); pos != std::string::npos;
         pos = text.find(piece, pos + piece.size())) {
        ++count;
    }
    return count;
}

// The SQL trace entries of one header ("SQL UPDATE:\n"), each the statement
// text with its values.
inline std::vector<std::string> TraceEntries(const std::string& protocol,
                                             const std::string& header) {
    std::vector<std::string> entries;
    for (std::size_t pos = protocol.find(header); pos != std::string::npos;
         pos = protocol.find(header, pos)) {
        pos += header.size();
        const std::size_t end = protocol.find("\n\n", pos);
        entries.push_back(
            protocol.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    }
    return entries;
}

using Rows = std::vector<std::vector<std::string>>;

}  // namespace vesmar::test
