#include "engine/run/CommandLine.h"

#include <cstdlib>

#include "engine/job/Vesmar.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The file name starts three characters after "-f" (the switch and a blank),
// leading blanks skipped, and ends before the next blank; a name in double
// quotes is taken whole, blanks included, without its quotes.
std::string FileAfter(const std::string& line, std::size_t switchPos) {
    std::size_t start = switchPos + 3;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start < line.size() && line[start] == '"') {
        const std::size_t close = line.find('"', start + 1);
        if (close != std::string::npos)
            return line.substr(start + 1, close - start - 1);
    }
    std::size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    return start < line.size() ? line.substr(start, end - start) : std::string();
}

// The overrides are what stands between the first "[" found from three
// characters after "-p" and the next "]". Without a "[" the text starts at
// the beginning of the line; without a "]" it is empty.
std::string OverridesAfter(const std::string& line, std::size_t switchPos) {
    const std::size_t from = switchPos + 3;
    const std::size_t open = from < line.size() ? line.find('[', from) : std::string::npos;
    const std::size_t start = open == std::string::npos ? 0 : open + 1;
    const std::size_t close = line.find(']', start);
    return close == std::string::npos ? std::string() : line.substr(start, close - start);
}

// "-p", not counting the one that "--part=" holds.
std::size_t FindOverridesSwitch(const std::string& line) {
    std::size_t p = line.find("-p");
    while (p != std::string::npos && p > 0 && line.compare(p - 1, 7, "--part=") == 0)
        p = line.find("-p", p + 1);
    return p;
}

// The value of an option written "--name=VALUE": from after the "=" up to
// the next blank. False when the option is absent.
bool OptionValue(const std::string& line, const std::string& option, std::string& value) {
    const std::size_t pos = line.find(option);
    if (pos == std::string::npos)
        return false;
    std::size_t end = pos + option.size();
    while (end < line.size() && !IsBlank(line[end])) ++end;
    value = line.substr(pos + option.size(), end - pos - option.size());
    return true;
}

// A whole number from 0 to `most`, digits only, nothing around it.
std::optional<int> WholeNumber(const std::string& text, int most) {
    if (text.empty() || text.size() > std::to_string(most).size())
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > most)
        return std::nullopt;
    return value;
}

}  // namespace

bool ParsePartOption(const std::string& value, RunPart& part, std::string& problem) {
    problem.clear();
    const std::size_t slash = value.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::optional<int> count = WholeNumber(value.substr(slash + 1), kMostParts);
    if (!count || *count == 0)
        return false;
    std::string index = value.substr(0, slash);
    static const std::string kEnv = "env:";
    std::string variable;
    if (index.compare(0, kEnv.size(), kEnv) == 0) {
        variable = index.substr(kEnv.size());
        if (variable.empty())
            return false;
        const char* text = std::getenv(variable.c_str());
        index = text ? text : "";
    }
    const std::optional<int> number = WholeNumber(index, *count - 1);
    if (!number) {
        // A part that the environment does not give would be a run of no
        // rows or of the wrong ones: it is refused, and says why.
        if (!variable.empty())
            problem = FormatString(kTextPartEnvIndex, {variable, std::to_string(*count - 1)});
        return false;
    }
    part = {*number, *count};
    return true;
}

namespace {

void ParseRunOptions(const std::string& line, CommandLine& result) {
    result.DryRun = line.find("--dry-run") != std::string::npos;
    auto bad = [&](const std::string& option) {
        if (result.BadOption.empty())
            result.BadOption = option;
    };
    std::string value;
    if (OptionValue(line, "--summary=", value)) {
        result.SummaryPath = value;
        if (value.empty())
            bad("--summary=");
    }
    if (OptionValue(line, "--changes=", value)) {
        result.ChangesPath = value;
        if (value.empty())
            bad("--changes=");
    }
    if (OptionValue(line, "--delete-limit=", value)) {
        result.DeleteLimit = WholeNumber(value, 100);
        if (!result.DeleteLimit)
            bad("--delete-limit=" + value);
    }
    if (OptionValue(line, "--batch=", value)) {
        result.BatchRows = WholeNumber(value, kMaxBatchRows);
        if (!result.BatchRows)
            bad("--batch=" + value);
    }
    if (OptionValue(line, "--part=", value)) {
        std::string problem;
        if (!ParsePartOption(value, result.Part, problem))
            bad("--part=" + value + (problem.empty() ? "" : " (" + problem + ")"));
    }
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        // The shell took the quotes off an argument with blanks (a path);
        // they go back so that the line reads it as one again.
        const std::string argument = argv[i];
        const bool quote = argument.find_first_of(" \t") != std::string::npos &&
                           argument.front() != '-' && argument.find('"') == std::string::npos &&
                           argument.find('[') == std::string::npos &&
                           argument.find(']') == std::string::npos;
        line += quote ? "\"" + argument + "\"" : argument;
    }
    return line;
}

CommandLine ParseCommandLine(const std::string& line) {
    CommandLine result;
    result.Minimize = line.find("-m") != std::string::npos;
    result.SysTray = line.find("-t") != std::string::npos;
    result.Quiet = line.find("-v") != std::string::npos;
    ParseRunOptions(line, result);
    const std::size_t f = line.find("-f");
    if (f != std::string::npos) {
        result.RunFile = true;
        result.File = FileAfter(line, f);
        const std::size_t p = FindOverridesSwitch(line);
        if (p != std::string::npos) {
            result.HasOverrides = true;
            result.Overrides = OverridesAfter(line, p);
        }
    }
    return result;
}

}  // namespace vesmar
