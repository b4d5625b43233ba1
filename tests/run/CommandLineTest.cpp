/*
 * Checks how ParseCommandLine turns an argument list, or argc and argv, into a CommandLine, and
 * how ApplyOverrides puts override text into a parameter list. Most tests are tables of input and
 * expected fields, and they trace the row so that a failure points to its input. The two halves
 * meet in CommandLine::Overrides: the parser strips the brackets of "-p" and joins its pieces with
 * blanks, and ApplyOverrides searches text of that form for parameter codes. A refused command
 * line is reported through CommandLine::Error, and the returned object can still be read.
 */
#include "engine/run/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/run/Overrides.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// The arguments as the shell hands them over.
using Arguments = std::vector<std::string>;

// One command line and the fields it must give. hasOverrides is kept apart from the text because
// "-p []" counts as given although nothing stands between the brackets.
struct CommandLineCase {
    Arguments arguments;
    bool run;
    const char* file;
    bool hasOverrides;
    const char* overrides;
    bool quiet;
};

TEST(CommandLineTest, SwitchesAreReadArgumentByArgument) {
    // "-p" collects arguments up to the closing bracket and joins them with one blank, so "[id=5"
    // and "date=01.02.2024]" give the same text as the single quoted argument. The rows also vary
    // the order of the switches and glue values to the letter, as in "-fname.ppl". In "-vf" the
    // "f" ends the bundle and takes the next argument as its file.
    const CommandLineCase cases[] = {
        // The shell splits the bracketed values at the blank.
        {{"-f", "/srv/p/stock.ppl", "-p", "[id=5", "date=01.02.2024]"}, true, "/srv/p/stock.ppl",
         true, "id=5 date=01.02.2024", false},
        {{"-f", "/srv/p/stock.ppl", "-p", "[id=5 date=01.02.2024]"}, true, "/srv/p/stock.ppl",
         true, "id=5 date=01.02.2024", false},
        {{"-p", "[id=5]", "-f", "x.ppl"}, true, "x.ppl", true, "id=5", false},
        {{"-f", "x.ppl", "-p[id=5]"}, true, "x.ppl", true, "id=5", false},
        {{"-f", "x.ppl", "-p", "[]"}, true, "x.ppl", true, "", false},
        {{"-f", "name.ppl", "-v"}, true, "name.ppl", false, "", true},
        {{"-v", "-f", "name.ppl"}, true, "name.ppl", false, "", true},
        {{"-fname.ppl"}, true, "name.ppl", false, "", false},
        {{"-vf", "name.ppl"}, true, "name.ppl", false, "", true},
        // A path holding "-v", "-f" or "-p" is a path, nothing more.
        {{"-f", "/tmp/a-v.ppl"}, true, "/tmp/a-v.ppl", false, "", false},
        {{"-f", "/srv/nightly-v2/run-f-p.ppl"}, true, "/srv/nightly-v2/run-f-p.ppl", false, "",
         false},
        {{"-f", "/srv/my pipelines/stock.ppl"}, true, "/srv/my pipelines/stock.ppl", false, "",
         false},
        // The argument after "-f" is its file, whatever it looks like.
        {{"-f", "-v"}, true, "-v", false, "", false},
        // "-f" at the end names no file: the run says so.
        {{"-f"}, true, "", false, "", false},
        {{"-f", ""}, true, "", false, "", false},
        {{"-v"}, false, "", false, "", true},
        {{}, false, "", false, "", false},
        {{"--", "-f"}, false, "", false, "", false},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.Error, "");
        // RunFile follows from "-f" being read as an option. It is set even when no file name
        // comes after it, and stays false when "-f" stands behind "--".
        EXPECT_EQ(parsed.RunFile, c.run);
        EXPECT_EQ(parsed.File, c.file);
        EXPECT_EQ(parsed.HasOverrides, c.hasOverrides);
        EXPECT_EQ(parsed.Overrides, c.overrides);
        EXPECT_EQ(parsed.Quiet, c.quiet);
    }
}

TEST(CommandLineTest, MinimiseTrayHelpAndVersionSwitches) {
    const CommandLine parsed = ParseCommandLine(Arguments{"-m", "-t"});
    EXPECT_TRUE(parsed.Minimize);
    EXPECT_TRUE(parsed.SysTray);
    EXPECT_FALSE(parsed.RunFile);
    EXPECT_FALSE(parsed.Quiet);
    // Letters without a value may share one dash, so "-mtv" must equal "-m -t -v".
    const CommandLine bundled = ParseCommandLine(Arguments{"-mtv"});
    EXPECT_TRUE(bundled.Minimize && bundled.SysTray && bundled.Quiet);

    struct Case {
        Arguments arguments;
        bool help;
        bool version;
    };
    // Case matters: "-V" asks for the version while "-v" means quiet. The last row shows that the
    // version switch is still seen after "-f" has taken its file.
    const Case cases[] = {{{"--help"}, true, false},   {{"-h"}, true, false},
                          {{"--version"}, false, true}, {{"-V"}, false, true},
                          {{"-f", "x.ppl", "-V"}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.Error, "");
        EXPECT_EQ(line.Help, c.help);
        EXPECT_EQ(line.Version, c.version);
        // "--version" holds a "-v" but is no "-v".
        EXPECT_FALSE(line.Quiet);
    }
}

// Every option with a value takes it after "=" and as the next argument,
// and leaves the switches alone.
TEST(CommandLineTest, OptionValuesTakeBothForms) {
    for (const bool joined : {true, false}) {
        SCOPED_TRACE(joined ? "--name=value" : "--name value");
        // Built anew in each pass, so the joined and the separate form never mix in one command
        // line. "--dry-run" stands first because it takes no value and must not swallow the option
        // after it.
        Arguments arguments = {"-f", "x.ppl", "--dry-run"};
        // The two paths contain "-f" and "-v" on purpose: a parser that searched the text for
        // switches would turn on Quiet here.
        const std::pair<const char*, const char*> options[] = {{"--summary", "out-f.json"},
                                                               {"--changes", "/var/log/c-v.jsonl"},
                                                               {"--delete-limit", "25"},
                                                               {"--batch", "1000"}};
        // The four options go into one command line, so a value that was not consumed, or consumed
        // twice, would upset the options after it.
        for (const auto& [name, value] : options) {
            if (joined) {
                arguments.push_back(std::string(name) + "=" + value);
            } else {
                arguments.push_back(name);
                arguments.push_back(value);
            }
        }
        const CommandLine parsed = ParseCommandLine(arguments);
        EXPECT_EQ(parsed.Error, "");
        EXPECT_TRUE(parsed.Run.DryRun);
        EXPECT_EQ(parsed.Run.SummaryPath, "out-f.json");
        EXPECT_EQ(parsed.Run.ChangesPath, "/var/log/c-v.jsonl");
        // -1 lies outside the accepted range of 0 to 100, so a limit that was not set shows up as
        // a plain mismatch instead of an access to an empty optional.
        EXPECT_EQ(parsed.Run.DeleteLimit.value_or(-1), 25);
        EXPECT_EQ(parsed.Run.BatchRows.value_or(-1), 1000);
        EXPECT_EQ(parsed.File, "x.ppl");
        EXPECT_FALSE(parsed.Quiet);
        EXPECT_FALSE(parsed.HasOverrides);
    }
    // "-" is standard output, also as the next argument.
    EXPECT_EQ(ParseCommandLine(Arguments{"--summary", "-"}).Run.SummaryPath, "-");

    const CommandLine none = ParseCommandLine(Arguments{"-f", "x.ppl"});
    EXPECT_FALSE(none.Run.DryRun);
    EXPECT_EQ(none.Run.SummaryPath, "");
    EXPECT_EQ(none.Run.ChangesPath, "");
    // An option that was not given must stay empty and not become 0, since "--delete-limit=0" is a
    // valid value of its own.
    EXPECT_FALSE(none.Run.DeleteLimit.has_value());
    EXPECT_FALSE(none.Run.BatchRows.has_value());

    // Both ends of the ranges are accepted: 0 to 100 for the delete limit and 0 to 100000 for the
    // batch. The values one step outside, -1, 101 and 100001, are among the faults below.
    const std::pair<const char*, int> bounds[] = {{"--delete-limit=0", 0},
                                                  {"--delete-limit=100", 100},
                                                  {"--batch=0", 0},
                                                  {"--batch=100000", 100000}};
    for (const auto& [option, value] : bounds) {
        const CommandLine line = ParseCommandLine(Arguments{option});
        EXPECT_EQ(line.Error, "") << option;
        // Takes whichever of the two options the row has set. For "--batch=0" DeleteLimit is
        // empty, so BatchRows supplies the 0; if neither were set, -1 would fail the comparison.
        EXPECT_EQ(line.Run.DeleteLimit.value_or(line.Run.BatchRows.value_or(-1)), value) << option;
    }
}

// A command line that cannot be taken says why, naming the argument; the
// first fault is the one told.
TEST(CommandLineTest, FaultsNameTheArgument) {
    // textId picks the message and named is the text put into it, which is not always an argument
    // exactly as typed.
    struct Case {
        Arguments arguments;
        unsigned textId;
        const char* named;
    };
    // The named text follows fixed rules. An unknown option is named without its value, a bad
    // letter in a bundle on its own ("-vq" gives "-q"), and a bad value always in the joined form,
    // so "--batch", "100001" is told as "--batch=100001". Numbers must be whole and plain: "5x",
    // "12k" and "+5" are refused, and so is a number of twenty nines, which exceeds 64 bits. With
    // "-f" present a loose file name is the extra one wherever it stands; without it, the second
    // loose name is.
    const Case cases[] = {
        {{"-f", "x.ppl", "--delete-limt=10"}, kTextUnknownOption, "--delete-limt"},
        {{"--frobnicate"}, kTextUnknownOption, "--frobnicate"},
        {{"-f", "x.ppl", "-x"}, kTextUnknownOption, "-x"},
        {{"-vq"}, kTextUnknownOption, "-q"},
        {{"-F", "x.ppl"}, kTextUnknownOption, "-F"},
        {{"-f", "x.ppl", "--delete-limit=101"}, kTextBadOptionValue, "--delete-limit=101"},
        {{"--delete-limit=5x"}, kTextBadOptionValue, "--delete-limit=5x"},
        {{"--delete-limit="}, kTextBadOptionValue, "--delete-limit="},
        {{"--delete-limit", "-1"}, kTextBadOptionValue, "--delete-limit=-1"},
        {{"--summary="}, kTextBadOptionValue, "--summary="},
        {{"--changes", ""}, kTextBadOptionValue, "--changes="},
        {{"-f", "x.ppl", "--batch=12k"}, kTextBadOptionValue, "--batch=12k"},
        {{"--batch", "100001"}, kTextBadOptionValue, "--batch=100001"},
        {{"--batch=99999999999999999999"}, kTextBadOptionValue, "--batch=99999999999999999999"},
        {{"--batch=+5"}, kTextBadOptionValue, "--batch=+5"},
        {{"--dry-run=yes"}, kTextBadOptionValue, "--dry-run=yes"},
        {{"-f", "x.ppl", "--summary"}, kTextOptionNeedsValue, "--summary"},
        {{"-f", "x.ppl", "--batch"}, kTextOptionNeedsValue, "--batch"},
        {{"-f", "a", "b.ppl"}, kTextExtraArgument, "b.ppl"},
        {{"a.ppl", "-f", "b.ppl"}, kTextExtraArgument, "a.ppl"},
        {{"a.ppl", "b.ppl"}, kTextExtraArgument, "b.ppl"},
        {{"-f", "x.ppl", "-p", "id=1]"}, kTextOverridesNeedBrackets, "-p id=1]"},
        {{"-f", "x.ppl", "-p", "[a=1,b=2"}, kTextOverridesNeedBrackets, "-p [a=1,b=2"},
        {{"-f", "x.ppl", "-p", "[a=1", "b=2"}, kTextOverridesNeedBrackets, "-p [a=1 b=2"},
        {{"-f", "x.ppl", "-p", "[a=1]x"}, kTextOverridesNeedBrackets, "-p [a=1]x"},
        {{"-f", "x.ppl", "-p"}, kTextOverridesNeedBrackets, "-p"},
        {{"--delete-limt=10", "--bogus"}, kTextUnknownOption, "--delete-limt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // The expected message is built from the same string table the program uses, and the whole
        // text is compared, so both the choice of message and the named argument are held.
        EXPECT_EQ(ParseCommandLine(c.arguments).Error, FormatString(c.textId, {c.named}));
    }
}

// A file named without an option is the desktop program's to open.
TEST(CommandLineTest, AFileWithoutAnOptionIsOpened) {
    const CommandLine line = ParseCommandLine(Arguments{"-m", "/home/u/stock-v.ppl"});
    EXPECT_EQ(line.Error, "");
    EXPECT_EQ(line.OpenFile, "/home/u/stock-v.ppl");
    EXPECT_FALSE(line.RunFile);
    EXPECT_FALSE(line.Quiet);
    EXPECT_TRUE(line.Minimize);
    // After "--" nothing is read as an option, so a file name may begin with a dash; a single "-"
    // is also taken as a file name here.
    EXPECT_EQ(ParseCommandLine(Arguments{"--", "-v.ppl"}).OpenFile, "-v.ppl");
    EXPECT_EQ(ParseCommandLine(Arguments{"-"}).OpenFile, "-");
}

// "--part=I/N" takes part I of N; I may come from the environment. It
// switches no "-p" on, and a value that is no part stops the run.
TEST(CommandLineTest, PartOption) {
    // The parser looks the variables up while it parses, so they must be in place first. The 1
    // overwrites a value already in the environment, and unsetenv makes sure that the third
    // variable really is missing.
    setenv("VESMAR_TEST_PART_INDEX", "3", 1);
    setenv("VESMAR_TEST_PART_BAD", "3x", 1);
    unsetenv("VESMAR_TEST_PART_UNSET");
    struct Case {
        const char* value;
        int index;  // -1: refused
        int count;
    };
    const Case cases[] = {
        {"0/1", 0, 1},
        {"0/4", 0, 4},
        {"3/4", 3, 4},
        {"9999/10000", 9999, 10000},
        {"env:VESMAR_TEST_PART_INDEX/8", 3, 8},
        {"4/4", -1, 0},
        {"0/0", -1, 0},
        {"1/10001", -1, 0},
        {"-1/4", -1, 0},
        {"1", -1, 0},
        {"/4", -1, 0},
        {"1/", -1, 0},
        {"1/4x", -1, 0},
        {"a/4", -1, 0},
        {"1/2/4", -1, 0},
        {"env:VESMAR_TEST_PART_INDEX/3", -1, 0},
        {"env:VESMAR_TEST_PART_BAD/8", -1, 0},
        {"env:VESMAR_TEST_PART_UNSET/8", -1, 0},
        {"env:/8", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // This joined text is also what the message must contain when the value came as a separate
        // argument, which is why the check below uses it for both forms.
        const std::string option = std::string("--part=") + c.value;
        // Both forms of the value read alike.
        for (const Arguments& arguments :
             {Arguments{"-f", "x.ppl", option, "-v"}, Arguments{"-f", "x.ppl", "--part", c.value, "-v"}}) {
            const CommandLine parsed = ParseCommandLine(arguments);
            EXPECT_FALSE(parsed.HasOverrides);
            if (c.index < 0) {
                // A refused value must leave the part unset, so that no half-read index or count
                // remains.
                EXPECT_FALSE(parsed.Run.Part.IsSet());
                EXPECT_NE(parsed.Error.find(option), std::string::npos) << parsed.Error;
            } else {
                EXPECT_EQ(parsed.Error, "");
                EXPECT_EQ(parsed.File, "x.ppl");
                // "-v" follows the value, so this fails if "--part" takes one argument too many.
                EXPECT_TRUE(parsed.Quiet);
                EXPECT_EQ(parsed.Run.Part.Index, c.index);
                EXPECT_EQ(parsed.Run.Part.Count, c.count);
            }
        }
    }
    // The variable that gives no part is named in the refusal.
    EXPECT_NE(ParseCommandLine(Arguments{"--part=env:VESMAR_TEST_PART_UNSET/8"})
                  .Error.find("VESMAR_TEST_PART_UNSET"),
              std::string::npos);
    // "-p" after or before "--part=" still gives its overrides.
    for (const Arguments& line : {Arguments{"--part=1/2", "-f", "x.ppl", "-p", "[id=5]"},
                                  Arguments{"-f", "x.ppl", "-p", "[id=5]", "--part=1/2"}}) {
        const CommandLine parsed = ParseCommandLine(line);
        EXPECT_EQ(parsed.Error, "");
        EXPECT_TRUE(parsed.HasOverrides);
        EXPECT_EQ(parsed.Overrides, "id=5");
        EXPECT_EQ(parsed.Run.Part.Index, 1);
    }
    EXPECT_FALSE(ParseCommandLine(Arguments{"-f", "x.ppl"}).Run.Part.IsSet());
}

TEST(CommandLineTest, ArgcArgvAreTheArgumentsAfterTheProgram) {
    // Seven entries with the program name first, which must be skipped. The blank in "a b.ppl"
    // belongs to the file name, while the bracketed value is spread over two entries and has to be
    // joined again.
    const char* argv[] = {"vesmar", "-f", "a b.ppl", "-v", "-p", "[x=1", "y=2]"};
    const CommandLine line = ParseCommandLine(7, argv);
    EXPECT_EQ(line.Error, "");
    EXPECT_EQ(line.File, "a b.ppl");
    EXPECT_TRUE(line.Quiet);
    EXPECT_EQ(line.Overrides, "x=1 y=2");
    // The same array with a count of 1: the parser must go by argc and not read the entries behind
    // it.
    const CommandLine none = ParseCommandLine(1, argv);
    EXPECT_FALSE(none.RunFile);
    EXPECT_EQ(none.Error, "");
}

// Makes one parameter for each code, in the given order, with the value "old", so that a test can
// tell an untouched parameter from a replaced one.
FieldList Parameters(std::initializer_list<const char*> codes) {
    FieldList list;
    for (const char* code : codes) {
        _FLD_INFO field;
        field.Code = code;
        field.ValueText = "old";
        list.push_back(field);
    }
    return list;
}

TEST(OverridesTest, ValuesReplaceParametersByCode) {
    struct Case {
        const char* overrides;
        std::vector<std::string> expected;  // values of id, Name, d
    };
    // Each parameter searches the text for its own code followed by "=", so the order of the
    // entries does not matter and an unknown code such as "a" or "other" is ignored. In "ID=5
    // name=abc" the parameter "d" finds "D=5" inside "ID=5" and also becomes 5. A blank, a comma
    // or a tab ends a value.
    const Case cases[] = {
        // Codes ignore case, values keep it; "d" also matches inside "id=".
        {"ID=5 name=abc", {"5", "abc", "5"}},
        {"a=1,id=2,name=Xy", {"2", "Xy", "2"}},
        {"id=", {"", "old", ""}},
        {"other=1", {"old", "old", "old"}},
        {"name=a\tid=7", {"7", "a", "7"}},
        {"", {"old", "old", "old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overrides);
        FieldList list = Parameters({"id", "Name", "d"});
        ApplyOverrides(list, c.overrides);
        // The size must be right before the loop indexes the list; ASSERT stops the test here if
        // it is not.
        ASSERT_EQ(list.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list[i].ValueText, c.expected[i]);
    }
}

TEST(OverridesTest, CommaEndsAValue) {
    FieldList list = Parameters({"a", "b"});
    // The value of "a" has to stop at the comma; otherwise it would be "1,b=2".
    ApplyOverrides(list, "a=1,b=2");
    EXPECT_EQ(list[0].ValueText, "1");
    EXPECT_EQ(list[1].ValueText, "2");
}

}  // namespace
}  // namespace vesmar
