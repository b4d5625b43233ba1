// Fuzzes the pipeline file reader: the input is written as a file and read
// with ReadPipeline, and read directly as the content of one job block with
// ParseJob. The record read is then built into file text again, and its
// connection strings go through password protection and back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "engine/pipeline/Password.h"
#include "engine/pipeline/PipelineFile.h"

using namespace vesmar;

namespace {

// A fixed key, so that seed files with protected passwords made with it
// decrypt and the fuzzer gets past the decryption.
constexpr const char* kFuzzPasswordKey =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

std::string g_path;

void RemoveFile() {
    if (!g_path.empty())
        std::remove(g_path.c_str());
}

void CheckPasswordRoundTrip(const std::string& connect) {
    MaskPassword(connect);
    std::string stored;
    std::string error;
    if (!ProtectConnectString(connect, stored, error))
        return;
    std::string plain;
    RevealConnectString(stored, plain);
    VESMAR_FUZZ_CHECK(plain == connect);
}

// A value made of the input's bytes mapped onto an alphabet that holds no
// element key and no parenthesis (which a value cannot hold unbalanced) but
// braces, quotes and line breaks: what the writer must write so that it
// reads back.
std::string Value(fuzz::InputCursor& input, std::string_view alphabet) {
    std::string value;
    const std::size_t length = input.Byte() % 24;
    for (std::size_t i = 0; i < length; ++i) value += alphabet[input.Byte() % alphabet.size()];
    // The reader trims values.
    const std::size_t first = value.find_first_not_of(" \n");
    const std::size_t last = value.find_last_not_of(" \n");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// Every file the writer writes reads back as the record it was written from.
void CheckWrittenFileReadsBack(fuzz::InputCursor& input) {
    constexpr std::string_view kText = "ab {}'\n;= x";
    constexpr std::string_view kName = "ab_{}x";
    // Owner and table names, some of which the writer must quote to have
    // them read back whole.
    constexpr std::string_view kTargetName = "ab_{}x .,;=\"[]`";
    _PPL_INFO written;
    // Between the blocks' elements only balanced braces belong to a value.
    written.Parameters = Value(input, "ab '\n;= x");
    if (input.Byte() & 1)
        written.Parameters = "{" + written.Parameters + "}";
    written.SourceConnect = "DRIVER={" + Value(input, kName) + "};X=" + Value(input, kName);
    written.DestConnect = Value(input, kText);
    const std::size_t jobs = input.Byte() % 3;
    for (std::size_t i = 0; i < jobs; ++i) {
        _VSM_INFO job;
        job.Name = "n" + Value(input, kText);
        job.Schema = input.Byte() % 3;
        job.ConvertText = input.Byte() % 3;
        job.Source = "s" + Value(input, kText);
        job.Message = Value(input, kText);
        job.Process = input.Byte() % 4;
        job.Owner = Value(input, kTargetName);
        job.Table = Value(input, kTargetName);
        job.Condition = Value(input, kText);
        job.Columns = Value(input, kText);
        job.TabCommands = Value(input, kText);
        if (job.Schema == kComplex) {
            job.SubSQL = Value(input, kText);
            job.SubProcess = input.Byte() % 4;
            job.SubOwner = Value(input, kTargetName);
            job.SubTable = Value(input, kTargetName);
            job.SubCondition = Value(input, kText);
            job.SubColumns = Value(input, kText);
            job.SubCommands = Value(input, kText);
        }
        written.Jobs.push_back(job);
    }
    std::string error;
    if (!WritePipeline(g_path, "fuzz", written, error))
        std::abort();
    _PPL_INFO read;
    VESMAR_FUZZ_CHECK(ReadPipeline(g_path, read));
    VESMAR_FUZZ_CHECK(read.ReadProblems.empty());
    VESMAR_FUZZ_CHECK(read.FileProblem.empty());
    VESMAR_FUZZ_CHECK(read.Parameters == written.Parameters);
    VESMAR_FUZZ_CHECK(read.SourceConnect == written.SourceConnect);
    VESMAR_FUZZ_CHECK(read.DestConnect == written.DestConnect);
    VESMAR_FUZZ_CHECK(read.Jobs.size() == written.Jobs.size());
    for (std::size_t i = 0; i < read.Jobs.size(); ++i) {
        const _VSM_INFO& a = read.Jobs[i];
        const _VSM_INFO& b = written.Jobs[i];
        VESMAR_FUZZ_CHECK(
            a.Name == b.Name && a.Schema == b.Schema && a.ConvertText == b.ConvertText &&
            a.Source == b.Source && a.Message == b.Message && a.Process == b.Process &&
            a.Owner == b.Owner && a.Table == b.Table && a.Condition == b.Condition &&
            a.Columns == b.Columns && a.TabCommands == b.TabCommands && a.SubSQL == b.SubSQL &&
            a.SubProcess == b.SubProcess && a.SubOwner == b.SubOwner && a.SubTable == b.SubTable &&
            a.SubCondition == b.SubCondition && a.SubColumns == b.SubColumns &&
            a.SubCommands == b.SubCommands && a.UnknownWord.empty() &&
            a.UnreadableName.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetCurrentFeedback(nullptr);  // the silent one: boxes show nothing
    AppSettings().PasswordKey = kFuzzPasswordKey;
    const char* tmp = std::getenv("TMPDIR");
    g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesmar-fuzz-" +
             std::to_string(::getpid()) + ".ppl";
    std::atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    _VSM_INFO job;
    std::string error;
    if (!ParseJob(bytes, job, error))
        VESMAR_FUZZ_CHECK(!error.empty());

    std::FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file)
        std::abort();
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        std::abort();

    _PPL_INFO pipeline;
    VESMAR_FUZZ_CHECK(ReadPipeline(g_path, pipeline));
    for (const _VSM_INFO& j : pipeline.Jobs) {
        VESMAR_FUZZ_CHECK(j.Prepared == 0 && j.Selected == 0);
        VESMAR_FUZZ_CHECK(j.Schema >= 0 && j.Schema <= 2);
        VESMAR_FUZZ_CHECK(j.ConvertText >= 0 && j.ConvertText <= 2);
        VESMAR_FUZZ_CHECK(j.Process >= 0 && j.Process <= 3);
        VESMAR_FUZZ_CHECK(j.SubProcess >= 0 && j.SubProcess <= 3);
    }

    std::string text;
    VESMAR_FUZZ_CHECK(BuildPipelineText("fuzz", pipeline, text, error));
    CheckPasswordRoundTrip(pipeline.SourceConnect);
    CheckPasswordRoundTrip(pipeline.DestConnect);

    fuzz::InputCursor input(data, size);
    CheckWrittenFileReadsBack(input);
    return 0;
}
