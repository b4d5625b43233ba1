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
#include "engine/pipeline/ParameterList.h"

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

// Whether `letter` stands in an argument of short switches: alone ("-v")
// or among others ("-mv").
bool HasShortSwitch(const std::vector<std::string>& arguments, char letter) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.size() >= 2 && a[0] == '-' && a[1] != '-' && a.find(letter) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputCursor input(data, size);
    const std::string_view lineText = input.Until('\0');
    const bool haveList = !input.Empty();
    const std::string_view listText = input.Rest();

    // The arguments as the program gets them.
    std::vector<std::string> arguments{"vesmar"};
    fuzz::InputCursor argumentText(reinterpret_cast<const std::uint8_t*>(lineText.data()),
                                   lineText.size());
    while (!argumentText.Empty()) arguments.emplace_back(argumentText.Until('\n'));
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());

    const CommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const std::string line(lineText);
    // A switch is set only by an argument that is one (or holds it among
    // other switch letters), never by a piece of a path or a long option.
    VESMAR_FUZZ_CHECK(!parsed.Quiet || HasShortSwitch(arguments, 'v'));
    VESMAR_FUZZ_CHECK(!parsed.Minimize || HasShortSwitch(arguments, 'm'));
    VESMAR_FUZZ_CHECK(!parsed.SysTray || HasShortSwitch(arguments, 't'));
    VESMAR_FUZZ_CHECK(parsed.RunFile || parsed.File.empty());
    VESMAR_FUZZ_CHECK(line.find(parsed.File) != std::string::npos);
    VESMAR_FUZZ_CHECK(line.find(parsed.OpenFile) != std::string::npos);
    VESMAR_FUZZ_CHECK(parsed.Overrides.find(']') == std::string::npos);
    VESMAR_FUZZ_CHECK(parsed.HasOverrides || parsed.Overrides.empty());
    // The options of scheduled runs: values from the arguments, in range.
    for (const std::string* value : {&parsed.Run.SummaryPath, &parsed.Run.ChangesPath})
        VESMAR_FUZZ_CHECK(line.find(*value) != std::string::npos);
    VESMAR_FUZZ_CHECK(!parsed.Run.DeleteLimit ||
                      (*parsed.Run.DeleteLimit >= 0 && *parsed.Run.DeleteLimit <= 100));
    VESMAR_FUZZ_CHECK(!parsed.Run.BatchRows ||
                      (*parsed.Run.BatchRows >= 0 && *parsed.Run.BatchRows <= 100000));
    // Reading is a function of the arguments alone.
    const CommandLine again = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    VESMAR_FUZZ_CHECK(again.Error == parsed.Error && again.File == parsed.File &&
                      again.Overrides == parsed.Overrides);

    CheckOverrides(FixedParameters(), parsed.Overrides);
    CheckOverrides(FixedParameters(), line);
    if (haveList) {
        FieldList parameters;
        ParseParameters(listText, parameters);
        CheckOverrides(parameters, parsed.Overrides);
        CheckOverrides(parameters, line);
    }
    return 0;
}
