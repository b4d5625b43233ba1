// The string table: built-in texts, the English language file and the
// formatting of inserts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "res/StringTable.h"
#include "res/CardTexts.h"
#include "res/DialogTexts.h"
#include "res/ShellTexts.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// Checks the string table against the texts quoted in TextIds.h, the English language file and
// small files the tests write themselves. The language in force is shared by the whole process:
// LoadLanguageFile lays a file over the built-in texts and UseBuiltInStrings goes back to them. A
// test that leaves a language loaded would therefore change the next one, which is why the fixture
// resets on both sides. The formatting tests at the end do without the fixture.
const char* const kEnglishFile = VESMAR_SOURCE_DIR "/res/Vsm33enu.txt";

// Binary mode keeps line breaks as they are stored. A file that cannot be opened gives an empty
// string, not an error, so a caller must check for that itself.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test starts and ends on the built-in texts and has a folder of its own
// for the language files it writes.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseBuiltInStrings();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vesmar-res-XXXXXX").string();
        // mkdtemp writes the real name over the XXXXXX in place, so the pattern has to be a
        // writable string and is the folder's path only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        UseBuiltInStrings();
        // With an error code remove_all reports a failed deletion there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    // The stream is a temporary that closes at the end of its statement, so the bytes are on file
    // before the path is returned. Binary mode lets tests mix line endings and write broken UTF-8.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path m_dir;
};

// C escapes of a comment text in TextIds.h.
std::string Unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only \n is decoded. Another escape, or a backslash at the very end, is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// One enumerator: its number as worked out by ReadTextIdsHeader and the text its comment quotes.
struct NamedText {
    std::string name;
    unsigned id;
    std::string text;
};

// The ids of TextIds.h with the Russian text its comments give them, numbered
// the way the compiler numbers the enumerators. An entry line reads
// `kTextName [= value],  // "text" [remark]`.
std::vector<NamedText> ReadTextIdsHeader() {
    std::ifstream header(VESMAR_SOURCE_DIR "/res/TextIds.h");
    // Numbers by name, for an enumerator whose value is the name of an earlier one.
    std::map<std::string, unsigned> values;
    std::vector<NamedText> texts;
    unsigned current = 0;
    std::string line;
    while (std::getline(header, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, 5, "kText") != 0) {
            continue;
        }
        const std::size_t comma = line.find(',', start);
        if (comma == std::string::npos) {
            continue;
        }
        std::string declaration = line.substr(start, comma - start);
        // Without blanks "kTextAppTitle = 61000" becomes "kTextAppTitle=61000" and splits cleanly
        // at the equals sign. With no equals sign the name is the whole declaration.
        declaration.erase(std::remove(declaration.begin(), declaration.end(), ' '),
                          declaration.end());
        const std::size_t equals = declaration.find('=');
        const std::string name = declaration.substr(0, equals);
        if (equals == std::string::npos) {
            ++current;
        } else {
            const std::string value = declaration.substr(equals + 1);
            // A value that starts with a digit is read as a decimal number, anything else as the
            // name of an earlier enumerator. An unknown name makes at() throw, which fails the
            // test.
            current = std::isdigit(static_cast<unsigned char>(value[0]))
                          ? static_cast<unsigned>(std::stoul(value))
                          : values.at(value);
        }
        // Recorded even when the line quotes no text, since later entries may refer to this name
        // and count on from its number.
        values[name] = current;
        const std::size_t open = line.find("// \"", comma);
        // Searching from the end keeps quotes inside the text, so a remark after the text must not
        // hold a quote of its own.
        const std::size_t close = line.rfind('"');
        // The opening quote is at open + 3 and the text starts at open + 4. With open at 20 and
        // close at 27 the text is the three characters from 24 to 26; an empty text has its
        // closing quote at 24 and still counts.
        if (open != std::string::npos && close > open + 3) {
            texts.push_back({name, current, Unescape(line.substr(open + 4, close - open - 4))});
        }
    }
    return texts;
}

// "%1", "%2!d!" and the like, sorted.
std::vector<std::string> Inserts(const std::string& text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%' || text[i + 1] < '1' || text[i + 1] > '9') {
            continue;
        }
        std::size_t end = i + 2;
        if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        // A format counts only if its closing mark is at most four characters after the opening
        // one. In "%1!d!" the distance is 2, so the format belongs to the insert; in "Done %1!
        // Really!" it is 8, so the insert is just "%1".
        if (end < text.size() && text[end] == '!') {
            const std::size_t close = text.find('!', end + 1);
            if (close != std::string::npos && close - end <= 4) {
                end = close + 1;
            }
        }
        found.push_back(text.substr(i, end - i));
        i = end - 1;
    }
    // A translation may put its inserts in another order, so the lists are compared sorted.
    std::sort(found.begin(), found.end());
    return found;
}

// In UTF-8 the letters of the Russian alphabet start with the byte D0 or D1, and neither value can
// be a continuation byte, so looking at single bytes is enough.
bool HasCyrillic(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) == 0xD0 || static_cast<unsigned char>(c) == 0xD1;
    });
}

TEST_F(StringTableTest, BuiltInTextsMatchTheirIds) {
    const std::vector<NamedText> named = ReadTextIdsHeader();
    // If the header were not found or its layout no longer matched the reader, the list would be
    // empty and the loops below would pass without checking anything.
    ASSERT_GT(named.size(), 50u);
    // The header reader numbers the ids as the compiler does.
    for (const NamedText& n : named) {
        if (n.name == "kTextSubReadSource") {
            EXPECT_EQ(n.id, unsigned{kTextSubReadSource});
        }
        if (n.name == "kTextProcessFull") {
            EXPECT_EQ(n.id, unsigned{kTextProcessFull});
        }
    }
    for (const NamedText& n : named) {
        EXPECT_EQ(LoadString(n.id), n.text) << n.name << " (" << n.id << ")";
    }
    // Every built-in text is a message, named in the header or one of the
    // desktop program's tables.
    const std::size_t desktop = ShellTexts().size() + DialogTexts().size() + CardTexts().size();
    // The 128 messages have no entry in the header's list and are added as a number. A new
    // built-in text that none of these sources names breaks the sum.
    EXPECT_EQ(BuiltInStringIds().size(), 128 + named.size() + desktop);
    EXPECT_EQ(LoadString(kTextSubReadSource), "Чтение данных из субталицы источника");
    EXPECT_EQ(LoadString(12345), "");
}

TEST_F(StringTableTest, MessagesSitAtTheirCodes) {
    const std::vector<unsigned> ids = BuiltInStringIds();
    // Code 1 sits at kMessageBase itself and code 128 at kMessageBase + 127, hence the minus one.
    // The binary search also relies on BuiltInStringIds being in ascending order.
    for (unsigned code = 1; code <= 128; ++code) {
        EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), kMessageBase + code - 1))
            << "code " << code;
    }
    EXPECT_EQ(LoadString(kMessageBase), "Весмар не инициализирован");
    EXPECT_EQ(LoadString(kMessageBase + 127), "Ошибка выполнения обратной операции:\n%1");
    EXPECT_EQ(LoadString(kMessageBase - 1), "");
    EXPECT_EQ(LoadString(kMessageBase + 128), "");
}

TEST_F(StringTableTest, EnglishFileCoversEveryBuiltInText) {
    // The Russian texts are copied before the load, because afterwards LoadString answers in
    // English.
    std::map<unsigned, std::string> russian;
    for (unsigned id : BuiltInStringIds()) {
        russian[id] = LoadString(id);
    }
    ASSERT_TRUE(LoadLanguageFile(kEnglishFile));
    for (const auto& [id, ru] : russian) {
        const std::string& en = LoadString(id);
        ASSERT_FALSE(en.empty()) << "id " << id;
        // An id the file leaves out keeps its Russian text, so a forgotten translation shows up
        // here as Cyrillic letters.
        EXPECT_FALSE(HasCyrillic(en)) << "id " << id << " has no English text";
        // Number and format of each insert must be the same in both languages, or the arguments a
        // caller passes would no longer fit the text.
        EXPECT_EQ(Inserts(en), Inserts(ru)) << "id " << id << ": " << en;
        EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), std::count(ru.begin(), ru.end(), '\n'))
            << "id " << id << ": " << en;
    }
    EXPECT_EQ(LoadString(kTextRowCounter), "Row:  %1!d!  of  %2!d!");
    UseBuiltInStrings();
    EXPECT_EQ(LoadString(kTextRowCounter), "Строка:  %1!d!  из  %2!d!");
}

TEST_F(StringTableTest, BuildPutsTheEnglishFileBesideThePrograms) {
    const std::string copy = ReadBytes(VESMAR_BINARY_DIR "/bin/Vsm33enu.txt");
    // Two unreadable files would both be empty and compare equal, so the copy must first be shown
    // to hold something.
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, ReadBytes(kEnglishFile));
}

TEST_F(StringTableTest, UnreadableFileChangesNothing) {
    EXPECT_FALSE(LoadLanguageFile(File("missing.txt")));
    EXPECT_FALSE(LoadLanguageFile(m_dir.string()));  // a folder
    EXPECT_FALSE(LoadLanguageFile(""));
    EXPECT_EQ(LoadString(kTextAppTitle), "Весмар");

    // With English in force a failed load keeps English.
    ASSERT_TRUE(LoadLanguageFile(kEnglishFile));
    EXPECT_FALSE(LoadLanguageFile(File("missing.txt")));
    EXPECT_EQ(LoadString(kTextAppTitle), "Vesmar");
}

TEST_F(StringTableTest, GarbageFileChangesNothing) {
    // Most rows use 61000, the id of the application title, so a row wrongly taken would show in
    // the title check below.
    const char kGarbage[] =
        "no tab here\n"
        "\tstarts with a tab\n"
        "61000\n"
        "61000\t\n"
        "x61000\tletters\n"
        "61000x\tletters\n"
        " 61000\tblank in front\n"
        "-5\tnegative\n"
        "0\tzero\n"
        "99999999999999999999\ttoo big\n"
        "61000\t\xFF\xFE broken UTF-8\n"
        "61000\t\xD0 cut sequence\n"
        "61000\t\xED\xA0\x80 surrogate\n"
        "61000\tcontrol \x01 character\n"
        "\x00\x01\x02\x03\n\n\n";
    // The last row holds NUL bytes, so the length is passed explicitly, less the terminator. The
    // 3000 bytes added are lone continuation bytes in a single line without a break.
    const std::string garbage =
        std::string(kGarbage, sizeof kGarbage - 1) + std::string(3000, '\xA7');
    const std::string path = WriteFile("garbage.txt", garbage);
    EXPECT_FALSE(LoadLanguageFile(path));
    EXPECT_EQ(LoadString(kTextAppTitle), "Весмар");

    const std::string commentsOnly =
        WriteFile("comments.txt", "# nothing but comments\r\n\r\n  \n");
    // A file without a single usable entry counts as a failed load, even if nothing in it is
    // malformed.
    EXPECT_FALSE(LoadLanguageFile(commentsOnly));
    EXPECT_EQ(LoadString(kTextAppTitle), "Весмар");
}

TEST_F(StringTableTest, GoodLinesAmongBadOnesAreTaken) {
    // Also covers a byte order mark, both kinds of line ending and a last line without one.
    const std::string path = WriteFile("mixed.txt",
                                       "\xEF\xBB\xBF# header\r\n"
                                       "61000\tTitle\\nsecond line\r\n"
                                       "garbage line\r\n"
                                       "\r\n"
                                       "61040\tTab\\there, backslash \\\\, unknown \\x\n"
                                       "61041\tfirst\n"
                                       "61041\tsecond wins\n"
                                       "70000\tan id the program does not know");
    ASSERT_TRUE(LoadLanguageFile(path));
    EXPECT_EQ(LoadString(kTextAppTitle), "Title\nsecond line");
    EXPECT_EQ(LoadString(kTextAbort), "Tab\there, backslash \\, unknown \\x");
    EXPECT_EQ(LoadString(kTextAbortProcess), "second wins");
    EXPECT_EQ(LoadString(70000), "an id the program does not know");
    // Ids the file does not hold keep the built-in text.
    EXPECT_EQ(LoadString(kTextRunStop), "Останов передачи данных");
    EXPECT_EQ(LoadString(kMessageBase + 119), "Недостаточно параметров");
}

TEST_F(StringTableTest, LaterLoadReplacesEarlierAndKeepsReferences) {
    ASSERT_TRUE(LoadLanguageFile(WriteFile("a.txt", "61000\tFirst\n61010\tOnly in first\n")));
    // A reference on purpose, not a copy: the text must outlive both the next load and the return
    // to the built-in texts.
    const std::string& first = LoadString(kTextAppTitle);
    ASSERT_TRUE(LoadLanguageFile(WriteFile("b.txt", "61000\tSecond\n")));
    EXPECT_EQ(first, "First");  // still a live text
    EXPECT_EQ(LoadString(kTextAppTitle), "Second");
    // The second file replaces the first and is not merged with it, so a text it lacks is the
    // built-in one.
    EXPECT_EQ(LoadString(kTextRunStart), "Старт передачи данных");
    UseBuiltInStrings();
    EXPECT_EQ(first, "First");
    EXPECT_EQ(LoadString(kTextAppTitle), "Весмар");
}

TEST(FormatTextTest, Cases) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // A missing argument leaves nothing in its place, an inserted argument is not searched for
    // inserts again, and percent signs that start no insert stay as written.
    const Case cases[] = {
        {"Строка:  %1!d!  из  %2!d!", {"3", "10"}, "Строка:  3  из  10"},
        {"%1 and %1", {"x"}, "x and x"},
        {"%2-%1", {"a", "b"}, "b-a"},
        {"Удален: %1", {}, "Удален: "},
        {"%1!s!", {"x"}, "x"},
        {"Done %1!", {"x"}, "Done x!"},
        {"Done %1! Really!", {"x"}, "Done x! Really!"},
        {"100% %0 %% %", {"x"}, "100% %0 %% %"},
        {"%1", {"%2!d!"}, "%2!d!"},
        {"[%10]", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "[ten]"},
        {"", {"x"}, ""},
    };
    for (const Case& c : cases) {
        std::string result;
        // A braced list has its length fixed in the source, so each argument count needs its own
        // call. The default branch reads ten arguments: a row must have none, one, two or exactly
        // ten.
        switch (c.args.size()) {
            case 0:
                result = FormatText(c.text, {});
                break;
            case 1:
                result = FormatText(c.text, {c.args[0]});
                break;
            case 2:
                result = FormatText(c.text, {c.args[0], c.args[1]});
                break;
            default:
                result =
                    FormatText(c.text, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4],
                                        c.args[5], c.args[6], c.args[7], c.args[8], c.args[9]});
        }
        EXPECT_EQ(result, c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(FormatStringTest, FormatsTheActiveText) {
    // Without the fixture the test has to set the language itself.
    UseBuiltInStrings();
    EXPECT_EQ(FormatString(kTextWarningsErrors, {"2", "0"}), "Предупреждений: 2\nОшибок: 0");
    EXPECT_EQ(FormatString(kTextSubRollbackRow, {"7"}), "Субтаблица: Откат строки  7");
    EXPECT_EQ(FormatString(kTextMsgDeleted, {"Nut"}), "Удален: Nut");
}

}  // namespace
}  // namespace vesmar
