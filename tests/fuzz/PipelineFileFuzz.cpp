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
#include "pipeline/Password.h"
#include "pipeline/PipelineFile.h"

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
    return 0;
}
