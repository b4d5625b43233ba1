#include "engine/run/CommandLine.h"

#include <cstdlib>
#include <optional>

#include "engine/runtime/Settings.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

enum class Value {
    kNone,      // a switch
    kRequired,  // the next argument, or after "=" for a long option
    kOrNothing  // as kRequired, but the option may also end the line ("-f")
};

// Takes an option's value into the command line; false when the option
// cannot take it.
using TakeValue = bool (*)(CommandLine& line, const std::string& value);

// One option of the command line. A new option is one entry of kOptions.
struct Option {
    const char* Long;  // "--name" without its dashes; null for a short switch only
    char Short;        // the letter after "-"; 0 for a long option only
    Value Takes;
    TakeValue Take;
};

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

bool TakeNumber(std::optional<int>& into, const std::string& value, int most) {
    into = WholeNumber(value, most);
    return into.has_value();
}

// A file option's value: a file name, or "-" where the option takes it.
bool TakePath(std::string& into, const std::string& value) {
    into = value;
    return !value.empty();
}

const Option kOptions[] = {
    {nullptr, 'f', Value::kOrNothing,
     [](CommandLine& line, const std::string& value) {
         line.RunFile = true;
         line.File = value;
         return true;
     }},
    // "-p" reads its own arguments (ReadOverrides); it is listed here so that
    // it counts as known.
    {nullptr, 'p', Value::kNone, nullptr},
    {nullptr, 'm', Value::kNone,
     [](CommandLine& line, const std::string&) { return line.Minimize = true; }},
    {nullptr, 't', Value::kNone,
     [](CommandLine& line, const std::string&) { return line.SysTray = true; }},
    {nullptr, 'v', Value::kNone,
     [](CommandLine& line, const std::string&) { return line.Quiet = true; }},
    {"help", 'h', Value::kNone,
     [](CommandLine& line, const std::string&) { return line.Help = true; }},
    {"version", 'V', Value::kNone,
     [](CommandLine& line, const std::string&) { return line.Version = true; }},
    {"dry-run", 0, Value::kNone,
     [](CommandLine& line, const std::string&) { return line.Run.DryRun = true; }},
    {"summary", 0, Value::kRequired,
     [](CommandLine& line, const std::string& value) {
         return TakePath(line.Run.SummaryPath, value);
     }},
    {"changes", 0, Value::kRequired,
     [](CommandLine& line, const std::string& value) {
         return TakePath(line.Run.ChangesPath, value);
     }},
    {"delete-limit", 0, Value::kRequired,
     [](CommandLine& line, const std::string& value) {
         return TakeNumber(line.Run.DeleteLimit, value, kMaxDeleteLimit);
     }},
    {"batch", 0, Value::kRequired,
     [](CommandLine& line, const std::string& value) {
         return TakeNumber(line.Run.BatchRows, value, kMaxBatchRows);
     }},
    {"part", 0, Value::kRequired,
     [](CommandLine& line, const std::string& value) {
         std::string problem;
         if (ParsePartOption(value, line.Run.Part, problem))
             return true;
         // The variable that does not give a part is named beside the value.
         if (!problem.empty())
             line.Error = FormatString(kTextBadOptionValue, {"--part=" + value}) + " (" +
                          problem + ")";
         return false;
     }},
};

const Option* FindLong(const std::string& name) {
    for (const Option& option : kOptions) {
        if (option.Long && name == option.Long)
            return &option;
    }
    return nullptr;
}

const Option* FindShort(char letter) {
    for (const Option& option : kOptions) {
        if (option.Short && option.Short == letter)
            return &option;
    }
    return nullptr;
}

class Reader {
public:
    explicit Reader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    CommandLine Read() {
        bool optionsEnded = false;
        while (m_next < m_arguments.size() && m_line.Error.empty()) {
            const std::string& argument = m_arguments[m_next++];
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                Positional(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument[1] == '-') {
                LongOption(argument);
            } else {
                ShortOptions(argument);
            }
        }
        // "vesmar FILE -f OTHER": which one is meant is not for the program
        // to guess.
        if (m_line.RunFile && !m_line.OpenFile.empty())
            Fail(kTextExtraArgument, m_line.OpenFile);
        return m_line;
    }

private:
    void Fail(unsigned textId, const std::string& what) {
        if (m_line.Error.empty())
            m_line.Error = FormatString(textId, {what});
    }

    // The desktop program opens one file; a "-f" run has its file already.
    void Positional(const std::string& argument) {
        if (m_line.OpenFile.empty() && !m_line.RunFile) {
            m_line.OpenFile = argument;
            return;
        }
        Fail(kTextExtraArgument, argument);
    }

    void Take(const Option& option, const std::string& shown, const std::string& value) {
        if (!option.Take(m_line, value))
            Fail(kTextBadOptionValue, shown + "=" + value);
    }

    // "--name", "--name=value" or "--name value".
    void LongOption(const std::string& argument) {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Option* option = FindLong(name.substr(2));
        if (!option) {
            Fail(kTextUnknownOption, name);
            return;
        }
        if (option->Takes == Value::kNone) {
            if (equals != std::string::npos)
                Fail(kTextBadOptionValue, argument);
            else
                option->Take(m_line, {});
            return;
        }
        if (equals != std::string::npos) {
            Take(*option, name, argument.substr(equals + 1));
        } else if (m_next < m_arguments.size()) {
            Take(*option, name, m_arguments[m_next++]);
        } else if (option->Takes == Value::kOrNothing) {
            Take(*option, name, {});
        } else {
            Fail(kTextOptionNeedsValue, name);
        }
    }

    // "-v", "-vm", "-f FILE", "-fFILE", "-vf FILE", "-p [a=1 b=2]".
    void ShortOptions(const std::string& argument) {
        for (std::size_t i = 1; i < argument.size(); ++i) {
            const std::string shown = std::string("-") + argument[i];
            const Option* option = FindShort(argument[i]);
            if (!option) {
                Fail(kTextUnknownOption, shown);
                return;
            }
            const std::string rest = argument.substr(i + 1);
            if (argument[i] == 'p') {
                ReadOverrides(rest);
                return;
            }
            if (option->Takes == Value::kNone) {
                option->Take(m_line, {});
                continue;
            }
            if (!rest.empty()) {
                Take(*option, shown, rest);
            } else if (m_next < m_arguments.size()) {
                Take(*option, shown, m_arguments[m_next++]);
            } else if (option->Takes == Value::kOrNothing) {
                Take(*option, shown, {});
            } else {
                Fail(kTextOptionNeedsValue, shown);
            }
            return;
        }
    }

    // The values after "-p" stand in square brackets; the shell splits them
    // at blanks ("-p [id=5 date=01.02.2024]" comes as "[id=5" and
    // "date=01.02.2024]"), so the arguments up to the one with "]" are
    // joined by blanks again. `attached` is what followed "-p" in its own
    // argument ("-p[id=5]").
    void ReadOverrides(const std::string& attached) {
        std::string text = attached;
        if (text.empty()) {
            if (m_next >= m_arguments.size()) {
                Fail(kTextOverridesNeedBrackets, "-p");
                return;
            }
            text = m_arguments[m_next++];
        }
        if (text.empty() || text.front() != '[') {
            Fail(kTextOverridesNeedBrackets, "-p " + text);
            return;
        }
        while (text.find(']') == std::string::npos && m_next < m_arguments.size())
            text += " " + m_arguments[m_next++];
        const std::size_t close = text.find(']');
        if (close == std::string::npos || close + 1 != text.size()) {
            Fail(kTextOverridesNeedBrackets, "-p " + text);
            return;
        }
        m_line.HasOverrides = true;
        m_line.Overrides = text.substr(1, close - 1);
    }

    const std::vector<std::string>& m_arguments;
    std::size_t m_next = 0;
    CommandLine m_line;
};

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

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    return Reader(arguments).Read();
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return ParseCommandLine(arguments);
}

}  // namespace vesmar
