#include "bench/ChildRun.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench/Baseline.h"
#include "bench/BenchTable.h"
#include "bench/OdbcKit.h"
#include "engine/db/SqliteLibrary.h"
#include "engine/run/RunPipeline.h"
#include "engine/runtime/Settings.h"

namespace vesmar::bench {
namespace {

const char* ProcessWord(Mode mode) {
    switch (RowModeOf(mode)) {
        case Mode::Add:
            return "ADD";
        case Mode::ReplaceSame:
        case Mode::ReplaceChanged:
            return "REPLACE";
        case Mode::Full:
            return "FULL";
        default:  // RowModeOf gives no batch mode
            break;
    }
    return "ADD";
}

using Clock = std::chrono::steady_clock;

// The result file of a child: the common figures, then the run's own.
int WriteResult(const std::string& path, Clock::time_point start, long startRss,
                const std::map<std::string, double>& values) {
    // The clock is read first, so neither the look into /proc nor the writing of the file counts
    // as run time.
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    const long peakRss = ProcStatusKb("VmHWM:");
    std::ofstream file(path, std::ios::trunc);
    // The default of six significant digits would turn a row count of 1234567 into 1.23457e+06;
    // nine keep counts below a billion exact.
    file.precision(9);
    file << "seconds " << elapsed.count() << "\npeak_rss_kb " << peakRss << "\nstart_rss_kb "
         << startRss << "\n";
    for (const auto& [key, value] : values) file << key << " " << value << "\n";
    return file ? 0 : 1;
}

}  // namespace

long ChildResult::Value(const std::string& key) const {
    const auto found = Values.find(key);
    return found == Values.end() ? 0 : static_cast<long>(found->second);
}

void WritePipelineFile(const std::string& path, Mode mode, const std::string& source,
                       const std::string& dest) {
    const std::vector<std::string> lines = {
        "// Vesmar benchmark",
        "PARAMETERS{",
        "}",
        "CONNECT{",
        "Source(" + source + ")",
        "Destination(" + dest + ")",
        "}",
        "VESMAR{",
        "Name(bench)",
        "Schema(COLUMNS)",
        "ConvertText(UNCHANGED)",
        std::string("Source(select id, name, city, price, born, stamp from ") + kSourceTable + ")",
        "Message()",
        std::string("Destination(process=") + ProcessWord(mode) + " owner= table=" + kDestTable,
        "columns(K:id(I)=$id;name(VA,20)=$name;city(VA,40)=$city;price(N,12,2)=$price;"
        "born(D)=$born;stamp(TS)=$stamp))",
        "}",
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        throw BenchError("cannot write " + path);
}

// The source goes on the first line and the destination on the second, the order in which
// RawChildMain reads them with getline, so neither string may hold a line break.
void WriteConnectionsFile(const std::string& path, const std::string& source,
                          const std::string& dest) {
    {
        std::ofstream file(path, std::ios::trunc);
        file << source << "\n" << dest << "\n";
        if (!file)
            throw BenchError("cannot write " + path);
    }
    chmod(path.c_str(), S_IRUSR | S_IWUSR);
}

long ProcStatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The key must include its colon and stand at the start of the line. atol then skips the
    // padding and stops at the unit: "VmHWM:   5120 kB" gives 5120.
    const std::size_t length = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, length, key) == 0)
            return std::atol(line.c_str() + length);
    }
    return 0;
}

ChildResult RunChild(const std::string& self, const std::vector<std::string>& wrapper,
                     const std::string& run, const std::vector<std::string>& arguments,
                     const std::string& resultPath) {
    // A child that dies early must not leave the figures of the previous run to be read as its
    // own.
    std::remove(resultPath.c_str());
    std::vector<std::string> command;
    for (std::string word : wrapper) {
        // With run "raw-add" the word "prof-%r.out" becomes "prof-raw-add.out". The search resumes
        // where the replacement starts, so run itself must not contain %r.
        for (std::size_t at = word.find("%r"); at != std::string::npos; at = word.find("%r", at))
            word.replace(at, 2, run);
        command.push_back(word);
    }
    command.push_back(self);
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of command, which must not change from here on; execvp
    // needs the null at the end.
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        throw BenchError("fork failed");
    if (pid == 0) {
        // execvp returns only when it fails. The child then leaves through _exit, which skips the
        // exit handlers and buffers copied from the parent; the 127 makes the parent throw.
        execvp(argv[0], argv.data());
        std::perror(argv[0]);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        throw BenchError("waitpid failed");
    // The message shows the raw wait status, not the exit code: on Linux exit code 1 appears as
    // 256, while death by signal 9 appears as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw BenchError("child " + arguments.front() + " " + arguments.at(1) +
                         " ended abnormally (status " + std::to_string(status) + ")");
    }
    std::ifstream file(resultPath);
    ChildResult result;
    std::string key;
    double value = 0;
    while (file >> key >> value) result.Values[key] = value;
    // operator[] adds a 0 for a missing key, so an absent or empty result file ends in the check
    // below.
    result.Seconds = result.Values["seconds"];
    result.PeakRssKb = result.Value("peak_rss_kb");
    result.StartRssKb = result.Value("start_rss_kb");
    if (result.Seconds <= 0)
        throw BenchError("no result from the child: " + resultPath);
    return result;
}

int EngineChildMain(const std::string& pipeline, const std::string& workDir,
                    const std::string& resultPath, const std::string& modeName, bool changeLog,
                    int batchRows) {
    Settings& settings = AppSettings();
    settings = Settings();
    settings.DirLog = workDir + "/";
    settings.FileLog = "protocol-" + modeName + ".txt";
    settings.WriteOpr = 1;
    settings.WriteMsg = 0;
    settings.ShowErr = 0;
    settings.TraceSel = 0;
    settings.TraceOpr = 0;
    settings.TraceCmd = 0;
    settings.BatchRows = 0;
    for (Mode mode : {Mode::AddBatch, Mode::ReplaceSameBatch, Mode::FullBatch}) {
        if (modeName == ModeName(mode))
            settings.BatchRows = batchRows;
    }

    const long startRss = ProcStatusKb("VmRSS:");
    const Clock::time_point start = Clock::now();
    RunOptions runOptions;
    if (changeLog) {
        runOptions.ChangesPath = workDir + "/changes-" + modeName + ".jsonl";
        std::remove(runOptions.ChangesPath.c_str());
    }
    RunOutcome outcome;
    const int runResult =
        RunPipeline(pipeline, "Vesmar", kTransfer, false, nullptr, &outcome, runOptions);
    std::map<std::string, double> values;
    values["run_result"] = runResult;
    values["warnings"] = outcome.Warnings;
    values["errors"] = outcome.Errors;
    values["failed_preparations"] = outcome.FailedPreparations;
    return WriteResult(resultPath, start, startRss, values);
}

int RawChildMain(Mode mode, const std::string& connectionsPath, const std::string& resultPath,
                 bool unlocked) {
    std::ifstream file(connectionsPath);
    std::string source;
    std::string dest;
    if (!std::getline(file, source) || !std::getline(file, dest))
        throw BenchError("cannot read " + connectionsPath);
    const long startRss = ProcStatusKb("VmRSS:");
    const Clock::time_point start = Clock::now();
    if (unlocked)
        SqliteWithoutMemoryLock();
    Environment environment;
    const LoopCounts counts = RunBaseline(environment, mode, source, dest);
    std::map<std::string, double> values;
    values["read"] = static_cast<double>(counts.Read);
    values["inserted"] = static_cast<double>(counts.Inserted);
    values["updated"] = static_cast<double>(counts.Updated);
    values["deleted"] = static_cast<double>(counts.Deleted);
    values["manual_commit"] = counts.ManualCommit ? 1 : 0;
    return WriteResult(resultPath, start, startRss, values);
}

}  // namespace vesmar::bench
