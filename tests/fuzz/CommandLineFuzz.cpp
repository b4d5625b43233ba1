// Fuzzes the command line: the input up to the first NUL byte is the
// command line (its LF characters split it into arguments), the rest, when
// present, a parameters list whose codes the overrides are applied to;
// without one a small fixed list is used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "engine/run/CommandLine.h"
#include "engine/run/Overrides.h"
#include "pipeline/ParameterList.h"

using namespace vesmar;

namespace {

FieldList FixedParameters() {
    FieldList parameters(5);
    const char* codes[] = {"id", "NAME", "dt", "", "a b"};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        parameters[i].Code = codes[i];
        parameters[i].ValueText = "default";
    }
    return parameters;
}

void CheckOverrides(FieldList parameters, const std::string& overrides) {
    const FieldList before = parameters;
    ApplyOverrides(parameters, overrides);
    VESMAR_FUZZ_CHECK(parameters.size() == before.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        VESMAR_FUZZ_CHECK(parameters[i].Code == before[i].Code);
        if (parameters[i].ValueText == before[i].ValueText)
            continue;
        // A changed value is a piece of the overrides without a separator.
        VESMAR_FUZZ_CHECK(!before[i].Code.empty());
        VESMAR_FUZZ_CHECK(overrides.find(parameters[i].ValueText) != std::string::npos);
        VESMAR_FUZZ_CHECK(parameters[i].ValueText.find_first_of(" \t,") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputCursor input(data, size);
    const std::string_view lineText = input.Until('\0');
    const bool haveList = !input.Empty();
    const std::string_view listText = input.Rest();

    // The arguments as the program gets them, joined again.
    std::vector<std::string> arguments{"vesmar"};
    fuzz::InputCursor argumentText(reinterpret_cast<const std::uint8_t*>(lineText.data()),
                                   lineText.size());
    while (!argumentText.Empty()) arguments.emplace_back(argumentText.Until('\n'));
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    const std::string line = JoinArguments(static_cast<int>(argv.size()), argv.data());
    // An argument with blanks gets its quotes back.
    VESMAR_FUZZ_CHECK(line.size() <= lineText.size() + 2 * arguments.size());

    const CommandLine parsed = ParseCommandLine(line);
    VESMAR_FUZZ_CHECK(parsed.Minimize == (line.find("-m") != std::string::npos));
    VESMAR_FUZZ_CHECK(parsed.SysTray == (line.find("-t") != std::string::npos));
    VESMAR_FUZZ_CHECK(parsed.Quiet == (line.find("-v") != std::string::npos));
    VESMAR_FUZZ_CHECK(parsed.RunFile || (parsed.File.empty() && !parsed.HasOverrides));
    VESMAR_FUZZ_CHECK(line.find(parsed.File) != std::string::npos);
    // Only a name in quotes holds blanks.
    VESMAR_FUZZ_CHECK(parsed.File.find_first_of(" \t") == std::string::npos ||
                      line.find("\"" + parsed.File + "\"") != std::string::npos);
    VESMAR_FUZZ_CHECK(line.find(parsed.Overrides) != std::string::npos);
    VESMAR_FUZZ_CHECK(parsed.Overrides.find(']') == std::string::npos);
    // The options for scheduled runs: values from the line, without blanks.
    VESMAR_FUZZ_CHECK(parsed.DryRun == (line.find("--dry-run") != std::string::npos));
    for (const std::string* value : {&parsed.SummaryPath, &parsed.ChangesPath}) {
        VESMAR_FUZZ_CHECK(line.find(*value) != std::string::npos);
        VESMAR_FUZZ_CHECK(value->find_first_of(" \t") == std::string::npos);
    }
    VESMAR_FUZZ_CHECK(!parsed.DeleteLimit || (*parsed.DeleteLimit >= 0 && *parsed.DeleteLimit <= 100));
    VESMAR_FUZZ_CHECK(parsed.BadOption.empty() || line.find(parsed.BadOption) != std::string::npos);

    CheckOverrides(FixedParameters(), parsed.Overrides);
    CheckOverrides(FixedParameters(), line);
    if (haveList) {
        FieldList parameters;
        ParseParameters(listText, parameters);
        CheckOverrides(parameters, parsed.Overrides);
        CheckOverrides(parameters, std::string(lineText));
    }
    return 0;
}
