#include "engine/pipeline/PipelineFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/runtime/Feedback.h"
#include "engine/pipeline/Password.h"
#include "engine/pipeline/PipelineText.h"
#include "res/CodePage.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr unsigned kErrorInDescription = 105;

constexpr const char* kSchemeWords[] = {"COLUMNS", "COPY", "COMPLEX"};
constexpr const char* kConversionWords[] = {"UNCHANGED", "OEMTOANSI", "ANSITOOEM"};
constexpr const char* kProcessWords[] = {"CREATE", "ADD", "REPLACE", "FULL"};

// The index of `word` (already upper-cased) in `words`; `fallback` if absent.
template <std::size_t N>
int CodeOf(const std::string& word, const char* const (&words)[N], int fallback) {
    for (std::size_t i = 0; i < N; ++i) {
        if (word == words[i])
            return static_cast<int>(i);
    }
    return fallback;
}

template <std::size_t N>
const char* WordOf(int code, const char* const (&words)[N]) {
    // A code outside the table is written as the default, which is what the
    // reader would make of an unknown word anyway.
    return code >= 0 && static_cast<std::size_t>(code) < N ? words[code] : words[0];
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string content;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    bytes = std::move(content);
    return true;
}

bool HasHighBytes(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) > 127)
            return true;
    }
    return false;
}

// File bytes to program text: UTF-8 after a byte-order mark, UTF-8 as well
// for a file without one that is well-formed UTF-8 beyond ASCII (as editors
// save it), else Windows-1251; each CR LF becomes LF.
std::string DecodeFile(std::string_view bytes) {
    std::string text;
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        text = std::string(bytes.substr(kUtf8Bom.size()));
    } else if (HasHighBytes(bytes) && IsUtf8(bytes)) {
        text = std::string(bytes);
    } else {
        text = ToUtf8(bytes, CodePage::Cp1251);
    }
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        result += text[i];
    }
    return result;
}

constexpr std::string_view kJobKeyword = "VESMAR{";

// The "}" that ends a block whose content starts at `start`: the first one
// outside the parentheses of the block's elements and outside braces opened
// between them, so that a "}" of a value (DRIVER={...}, {fn NOW()}, a
// literal holding "}") belongs to the value. Where the parentheses do not
// balance before the text or the next job block ends, the first "}" after
// `start`, as files were always read. npos without any.
std::size_t BlockEnd(std::string_view text, std::size_t start) {
    constexpr std::size_t kHead = kJobKeyword.size() - 1;  // "VESMAR" before its "{"
    int parentheses = 0;
    int braces = 0;
    for (std::size_t pos = start; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '(') {
            ++parentheses;
        } else if (c == ')') {
            if (parentheses > 0)
                --parentheses;
        } else if (c == '{') {
            if (pos >= start + kHead &&
                text.substr(pos - kHead, kHead) == kJobKeyword.substr(0, kHead))
                break;  // the next job block: this one never ended
            if (parentheses == 0)
                ++braces;
        } else if (c == '}' && parentheses == 0) {
            if (braces == 0)
                return pos;
            --braces;
        }
    }
    return text.find('}', start);
}

// The text of a block opened by `keyword` at `keywordPos`: up to its end
// (BlockEnd), less the one character before that "}". Empty without "}".
// `close` receives the position of that "}" (npos without one).
std::string_view BlockContent(std::string_view text, std::size_t keywordPos,
                              std::size_t keywordSize, std::size_t& close) {
    const std::size_t start = keywordPos + keywordSize;
    close = BlockEnd(text, start);
    if (close == std::string_view::npos || close == start)
        return {};
    return text.substr(start, close - start - 1);
}

// A block that counts only after the first character of the file.
std::string_view HeadBlock(std::string_view text, std::string_view keyword) {
    const std::size_t pos = text.find(keyword);
    if (pos == std::string_view::npos || pos == 0)
        return {};
    std::size_t close = 0;
    return BlockContent(text, pos, keyword.size(), close);
}

// Where the value of attribute `key` of an element's text starts: after
// "key=" or "key = " where it stands as a word of its own outside the inner
// elements' parentheses, else after the first "key=" anywhere (as older
// hand-written files may hold it). The word comes first, so a condition
// holding "table=" or a field named MYTABLE never names the table. npos when
// absent.
std::size_t TargetValueStart(std::string_view text, std::string_view key) {
    int depth = 0;
    for (std::size_t pos = 0; pos + key.size() <= text.size(); ++pos) {
        const char c = text[pos];
        if (c == '(')
            ++depth;
        if (c == ')' && depth > 0)
            --depth;
        if (depth != 0 || (pos > 0 && !IsBlank(text[pos - 1]) && text[pos - 1] != '('))
            continue;
        if (AsciiUpper(text.substr(pos, key.size())) != AsciiUpper(key))
            continue;
        std::size_t at = pos + key.size();
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] != '=')
            continue;
        // "key=" starts its value right after the "=" ("owner= table=t"
        // gives an empty owner); "key = value" after the blanks.
        const bool spaced = at > pos + key.size();
        ++at;
        while (spaced && at < text.size() && IsBlank(text[at])) ++at;
        return at;
    }
    std::size_t start = 0;
    std::size_t length = 0;
    if (FindAttribute(text, key, start, length))
        return start;
    return std::string_view::npos;
}

// Where a plain value that starts at `start` ends, as GetAttribute ends it.
std::size_t PlainValueEnd(std::string_view text, std::size_t start) {
    while (start < text.size() && !IsAttributeEnd(text[start])) ++start;
    return start;
}

// The attribute `key` of an element's text: "key=value" or "key = value".
bool GetTargetAttribute(std::string_view text, std::string_view key, std::string& value) {
    const std::size_t start = TargetValueStart(text, key);
    if (start == std::string_view::npos)
        return false;
    value = std::string(text.substr(start, PlainValueEnd(text, start) - start));
    return true;
}

constexpr std::string_view kTargetAttributes[] = {"process", "owner", "table"};
constexpr std::string_view kTargetElements[] = {"condition", "columns"};

bool StartsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() &&
           AsciiUpper(text.substr(0, word.size())) == AsciiUpper(word);
}

// True when a name that ends at `pos` of a Destination or Detail text ends
// where the element lets a value end: at the end of the text, or before
// blanks that lead to the end or to the element's next attribute or inner
// element. Anything else ("table=Order Lines", "owner=dbo.clients") means
// the name went on beyond what the reader takes.
bool NameEndsThere(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return true;
    if (!IsBlank(text[pos]))
        return false;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const std::string_view rest = text.substr(pos);
    if (rest.empty())
        return true;
    for (std::string_view key : kTargetAttributes) {
        if (!StartsWithWord(rest, key))
            continue;
        std::size_t at = key.size();
        while (at < rest.size() && IsBlank(rest[at])) ++at;
        if (at < rest.size() && rest[at] == '=')
            return true;
    }
    for (std::string_view key : kTargetElements) {
        if (StartsWithWord(rest, key) && rest.size() > key.size() && rest[key.size()] == '(')
            return true;
    }
    return false;
}

// The quote character that closes a name opened by `open` in the way the
// data sources quote names ("Order Lines", [Order Lines], `Order Lines`);
// 0 when `open` opens none.
char ClosingQuote(char open) {
    switch (open) {
        case '"':
            return '"';
        case '`':
            return '`';
        case '[':
            return ']';
        default:
            return 0;
    }
}

// Reads the owner or table name `key` of a Destination or Detail text into
// `name`: a quoted name without its quotes (a doubled closing quote inside
// stands for one), any other up to where GetAttribute ends it. False when
// the name is not read whole (see NameEndsThere, or a quote that never
// closes); `name` then holds what GetAttribute reads. An absent attribute
// leaves `name` alone and counts as read.
bool ReadTargetName(std::string_view text, std::string_view key, std::string& name) {
    const std::size_t start = TargetValueStart(text, key);
    if (start == std::string_view::npos)
        return true;
    const std::size_t plainEnd = PlainValueEnd(text, start);
    const char close = start < text.size() ? ClosingQuote(text[start]) : 0;
    if (close == 0) {
        name = std::string(text.substr(start, plainEnd - start));
        return NameEndsThere(text, plainEnd);
    }
    std::string unquoted;
    for (std::size_t pos = start + 1; pos < text.size(); ++pos) {
        if (text[pos] != close) {
            unquoted += text[pos];
            continue;
        }
        if (pos + 1 < text.size() && text[pos + 1] == close) {
            unquoted += close;
            ++pos;
            continue;
        }
        if (!NameEndsThere(text, pos + 1))
            break;
        name = std::move(unquoted);
        return true;
    }
    name = std::string(text.substr(start, plainEnd - start));
    return false;
}

// Reads process=, owner=, table=, condition( and columns( from a Destination
// or Detail element. A process word that is not one of the four is kept in
// `unknown` ("process=REPLAC") for the preparation to refuse; the element,
// as "Destination(...)" or "Detail(...)", goes into `unreadable` when its
// owner or table name cannot be read whole.
void ParseTarget(std::string_view element, std::string_view target, int& process,
                 std::string& owner, std::string& table, std::string& condition,
                 std::string& columns, std::string& unknown, std::string& unreadable) {
    std::string word;
    if (GetTargetAttribute(target, "process", word)) {
        const int code = CodeOf(AsciiUpper(word), kProcessWords, -1);
        if (code >= 0) {
            process = code;
        } else if (unknown.empty()) {
            unknown = "process=" + word;
        }
    }
    const bool ownerRead = ReadTargetName(target, "owner", owner);
    const bool tableRead = ReadTargetName(target, "table", table);
    if ((!ownerRead || !tableRead) && unreadable.empty())
        unreadable = std::string(element) + "(" + std::string(target) + ")";
    GetElement(target, "condition", condition);
    GetElement(target, "columns", columns);
}

// An owner or table name as the file holds it so that ReadTargetName reads
// it back whole: as it is where nothing in it ends an attribute's value and
// it opens no quote, else in double quotes with inner ones doubled.
std::string NameInFile(const std::string& name) {
    bool plain = name.empty() || ClosingQuote(name.front()) == 0;
    for (char c : name) plain = plain && !IsAttributeEnd(c);
    if (plain)
        return name;
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

void AppendTarget(std::string& out, int process, const std::string& owner, const std::string& table,
                  const std::string& condition, const std::string& columns) {
    out += "process=";
    out += WordOf(process, kProcessWords);
    out += " owner=" + NameInFile(owner) + " table=" + NameInFile(table);
    if (!condition.empty())
        out += "\r\ncondition(" + condition + ")";
    if (!columns.empty())
        out += "\r\ncolumns(" + columns + ")";
}

// A value's own line breaks as the file has them: a LF not already preceded
// by CR becomes CR LF.
std::string FileLines(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))
            out += '\r';
        out += value[i];
    }
    return out;
}

void AppendJob(std::string& out, const _VSM_INFO& job) {
    const bool complex = job.Schema == kComplex;
    out += "VESMAR{\r\n";
    out += "Name(" + FileLines(job.Name) + ")\r\n";
    out += std::string("Schema(") + WordOf(job.Schema, kSchemeWords) + ")\r\n";
    out += std::string("ConvertText(") + WordOf(job.ConvertText, kConversionWords) + ")\r\n";
    out += "Source(" + FileLines(job.Source) + ")\r\n";
    if (complex)
        out += "SubSQL(" + FileLines(job.SubSQL) + ")\r\n";
    out += "Message(" + FileLines(job.Message) + ")\r\n";
    out += "Destination(";
    AppendTarget(out, job.Process, FileLines(job.Owner), FileLines(job.Table),
                 FileLines(job.Condition), FileLines(job.Columns));
    out += ")\r\n";
    if (complex) {
        out += "Detail(";
        AppendTarget(out, job.SubProcess, FileLines(job.SubOwner), FileLines(job.SubTable),
                     FileLines(job.SubCondition), FileLines(job.SubColumns));
        out += ")\r\n";
    }
    if (!job.TabCommands.empty())
        out += "TabCommands(\r\n" + FileLines(job.TabCommands) + ")\r\n";
    if (!job.SubCommands.empty())
        out += "SubCommands(\r\n" + FileLines(job.SubCommands) + ")\r\n";
    out += "}\r\n";
}

// How a job that could not be read is named: its Name element, else the
// first line of its block.
std::string JobLabel(std::string_view content) {
    std::string name;
    if (GetElement(content, "Name", name) && !name.empty())
        return name;
    const std::size_t end = content.find('\n');
    return std::string(TrimBlanks(content.substr(0, end)));
}

// Why the file's bytes are no pipeline, naming the file at `path`: a file
// marked UTF-8 whose text is not UTF-8 (with the line where it stops being
// so), or one without any block of a pipeline (an empty or binary file).
// Empty when they may be one.
std::string FileProblemOf(const std::string& path, std::string_view bytes) {
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        const std::string_view text = bytes.substr(kUtf8Bom.size());
        const std::size_t bad = Utf8ErrorAt(text);
        if (bad != std::string_view::npos) {
            const auto lines = std::count(text.begin(), text.begin() + bad, '\n');
            return FormatString(kTextInvalidUtf8, {path, std::to_string(lines + 1)});
        }
    }
    const bool binary = bytes.find('\0') != std::string_view::npos;
    bool blocks = false;
    for (std::string_view keyword :
         {std::string_view("PARAMETERS{"), std::string_view("CONNECT{"), kJobKeyword}) {
        blocks = blocks || bytes.find(keyword) != std::string_view::npos;
    }
    if (binary || !blocks)
        return FormatString(kTextNotPipelineFile, {path});
    return {};
}

}  // namespace

bool ParseJob(std::string_view content, _VSM_INFO& job, std::string& error) {
    if (!GetElement(content, "Name", job.Name)) {
        error = GetErrorText(kErrorInDescription, "<Name>");
        return false;
    }
    std::string word;
    if (GetElement(content, "Schema", word)) {
        const int code = CodeOf(AsciiUpper(word), kSchemeWords, -1);
        if (code >= 0) {
            job.Schema = code;
        } else {
            job.UnknownWord = "Schema(" + word + ")";
        }
    }
    if (GetElement(content, "ConvertText", word)) {
        job.ConvertText = CodeOf(AsciiUpper(word), kConversionWords, job.ConvertText);
    }
    GetElement(content, "Message", job.Message);
    if (!GetElement(content, "Source", job.Source)) {
        error = GetErrorText(kErrorInDescription, "<Source>");
        return false;
    }
    GetElement(content, "SubSQL", job.SubSQL);
    std::string target;
    if (!GetElement(content, "Destination", target)) {
        error = GetErrorText(kErrorInDescription, "<Destination>");
        return false;
    }
    ParseTarget("Destination", target, job.Process, job.Owner, job.Table, job.Condition,
                job.Columns, job.UnknownWord, job.UnreadableName);
    GetElement(content, "TabCommands", job.TabCommands);
    if (GetElement(content, "Detail", target)) {
        ParseTarget("Detail", target, job.SubProcess, job.SubOwner, job.SubTable, job.SubCondition,
                    job.SubColumns, job.UnknownWord, job.UnreadableName);
    }
    GetElement(content, "SubCommands", job.SubCommands);
    return true;
}

bool ReadPipeline(const std::string& path, _PPL_INFO& pipeline) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    const std::string text = DecodeFile(bytes);
    const std::string_view view = text;

    _PPL_INFO result;
    result.FileProblem = FileProblemOf(path, bytes);
    result.Parameters = std::string(TrimBlanks(HeadBlock(view, "PARAMETERS{")));

    const std::string_view connect = HeadBlock(view, "CONNECT{");
    std::string connectString;
    // A password this installation cannot decrypt stays protected in the
    // record; the run refuses such a string (HasUndecryptablePassword).
    if (GetElement(connect, "Source", connectString)) {
        RevealConnectString(connectString, result.SourceConnect);
    }
    if (GetElement(connect, "Destination", connectString)) {
        RevealConnectString(connectString, result.DestConnect);
    }

    std::size_t pos = view.find(kJobKeyword);
    while (pos != std::string_view::npos) {
        std::size_t close = 0;
        const std::string_view content =
            TrimBlanks(BlockContent(view, pos, kJobKeyword.size(), close));
        if (close == std::string_view::npos) {
            // Cut inside its last block: the job is lost, and said to be.
            const std::string_view rest = TrimBlanks(view.substr(pos + kJobKeyword.size()));
            if (!rest.empty()) {
                const std::string text = FormatString(kTextJobBlockOpen, {JobLabel(rest)});
                result.ReadProblems.push_back(text);
                CurrentFeedback().WarningBox(LoadString(kTextAppTitle),
                                             text + ":\n" + std::string(rest));
            }
            break;
        }
        if (!content.empty()) {
            _VSM_INFO job;
            std::string error;
            if (ParseJob(content, job, error)) {
                result.Jobs.push_back(std::move(job));
            } else {
                result.ReadProblems.push_back(FormatString(kTextJobNotRead, {JobLabel(content)}) +
                                              "\n" + error);
                CurrentFeedback().WarningBox(LoadString(kTextAppTitle),
                                             error + ":\n" + std::string(content));
            }
        }
        pos = view.find(kJobKeyword, close + 1);
    }

    pipeline = std::move(result);
    return true;
}

bool BuildPipelineText(const std::string& name, const _PPL_INFO& pipeline, std::string& text,
                       std::string& error) {
    std::string sourceConnect;
    std::string destConnect;
    if (!ProtectConnectString(pipeline.SourceConnect, sourceConnect, error) ||
        !ProtectConnectString(pipeline.DestConnect, destConnect, error)) {
        return false;
    }

    std::string out = "// " + FileLines(name) + "\r\n";
    out += "PARAMETERS{\r\n";
    if (!pipeline.Parameters.empty())
        out += FileLines(pipeline.Parameters) + "\r\n";
    out += "}\r\n";
    out += "CONNECT{\r\n";
    out += "Source(" + FileLines(sourceConnect) + ")\r\n";
    out += "Destination(" + FileLines(destConnect) + ")\r\n";
    out += "}\r\n";
    for (const _VSM_INFO& job : pipeline.Jobs) AppendJob(out, job);
    text = std::move(out);
    return true;
}

bool WritePipeline(const std::string& path, const std::string& name, const _PPL_INFO& pipeline,
                   std::string& error) {
    std::string text;
    if (!BuildPipelineText(name, pipeline, text, error))
        return false;

    std::string bytes;
    if (FitsCodePage(text, CodePage::Cp1251)) {
        bytes = FromUtf8(text, CodePage::Cp1251);
    } else {
        bytes = std::string(kUtf8Bom) + text;
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}

bool WritePipeline(const std::string& path, const std::string& name, const _PPL_INFO& pipeline) {
    std::string error;
    return WritePipeline(path, name, pipeline, error);
}

}  // namespace vesmar
