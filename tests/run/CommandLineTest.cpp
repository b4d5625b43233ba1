#include "engine/run/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/run/Overrides.h"

namespace vesmar {
namespace {

struct CommandLineCase {
    const char* line;
    bool run;
    const char* file;
    bool hasOverrides;
    const char* overrides;
    bool quiet;
};

TEST(CommandLineTest, SwitchesAreFoundAnywhereInTheLine) {
    const CommandLineCase cases[] = {
        {"-f /srv/p/stock.ppl -p [id=5 date=01.02.2024]", true, "/srv/p/stock.ppl", true,
         "id=5 date=01.02.2024", false},
        {"-f  two-blanks.ppl", true, "two-blanks.ppl", false, "", false},
        {"-f\t\tname.ppl -v", true, "name.ppl", false, "", true},
        // A file name holding "-v" also switches messages off.
        {"-f /tmp/a-v.ppl", true, "/tmp/a-v.ppl", false, "", true},
        {"-f", true, "", false, "", false},
        {"-f ", true, "", false, "", false},
        // "-p" without "[": the text runs from the start of the line to "]".
        {"-f x.ppl -p id=1]", true, "x.ppl", true, "-f x.ppl -p id=1", false},
        {"-f x.ppl -p id=1", true, "x.ppl", true, "", false},
        {"-f x.ppl -p [a=1,b=2", true, "x.ppl", true, "", false},
        {"-v", false, "", false, "", true},
        {"", false, "", false, "", false},
        // Switches are case-sensitive.
        {"-F x.ppl -V", false, "", false, "", false},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine parsed = ParseCommandLine(c.line);
        EXPECT_EQ(parsed.RunFile, c.run);
        EXPECT_EQ(parsed.File, c.file);
        EXPECT_EQ(parsed.HasOverrides, c.hasOverrides);
        EXPECT_EQ(parsed.Overrides, c.overrides);
        EXPECT_EQ(parsed.Quiet, c.quiet);
    }
}

TEST(CommandLineTest, MinimiseAndTraySwitches) {
    const CommandLine parsed = ParseCommandLine("-m -t");
    EXPECT_TRUE(parsed.Minimize);
    EXPECT_TRUE(parsed.SysTray);
    EXPECT_FALSE(parsed.RunFile);
}

// The options for scheduled runs hold none of the switches: a line with
// each of them and no switch switches nothing on, and beside the switches
// they change none of what the switches give.
TEST(CommandLineTest, RunOptionsLeaveTheSwitchesAlone) {
    const char* options[] = {"--dry-run", "--summary=/srv/out/summary.json", "--summary=-",
                             "--changes=/srv/out/changes.jsonl", "--delete-limit=50"};
    const std::string base = "-f /srv/p/stock.ppl -p [id=5]";
    const CommandLine plain = ParseCommandLine(base);
    for (const char* option : options) {
        SCOPED_TRACE(option);
        const CommandLine alone = ParseCommandLine(option);
        EXPECT_FALSE(alone.RunFile);
        EXPECT_FALSE(alone.HasOverrides);
        EXPECT_FALSE(alone.Minimize);
        EXPECT_FALSE(alone.SysTray);
        EXPECT_FALSE(alone.Quiet);
        for (const std::string& line :
             {std::string(option) + " " + base, base + " " + option}) {
            const CommandLine both = ParseCommandLine(line);
            EXPECT_EQ(both.RunFile, plain.RunFile);
            EXPECT_EQ(both.File, plain.File);
            EXPECT_EQ(both.HasOverrides, plain.HasOverrides);
            EXPECT_EQ(both.Overrides, plain.Overrides);
            EXPECT_EQ(both.Minimize, plain.Minimize);
            EXPECT_EQ(both.SysTray, plain.SysTray);
            EXPECT_EQ(both.Quiet, plain.Quiet);
            EXPECT_EQ(both.BadOption, "");
        }
    }
}

TEST(CommandLineTest, RunOptionValues) {
    const CommandLine parsed = ParseCommandLine(
        "-f x.ppl --dry-run --summary=- --changes=/var/log/c.jsonl --delete-limit=25 -v");
    EXPECT_TRUE(parsed.DryRun);
    EXPECT_EQ(parsed.SummaryPath, "-");
    EXPECT_EQ(parsed.ChangesPath, "/var/log/c.jsonl");
    ASSERT_TRUE(parsed.DeleteLimit.has_value());
    EXPECT_EQ(*parsed.DeleteLimit, 25);
    EXPECT_TRUE(parsed.Quiet);
    EXPECT_EQ(parsed.File, "x.ppl");

    const CommandLine none = ParseCommandLine("-f x.ppl");
    EXPECT_FALSE(none.DryRun);
    EXPECT_EQ(none.SummaryPath, "");
    EXPECT_EQ(none.ChangesPath, "");
    EXPECT_FALSE(none.DeleteLimit.has_value());

    struct Bad {
        const char* line;
        const char* option;
    };
    const Bad bad[] = {{"--delete-limit=101", "--delete-limit=101"},
                       {"--delete-limit=5x", "--delete-limit=5x"},
                       {"--delete-limit=", "--delete-limit="},
                       {"--delete-limit=-1", "--delete-limit=-1"},
                       {"--summary= -f x", "--summary="},
                       {"--changes=", "--changes="},
                       {"-f x.ppl --batch=12k", "--batch=12k"},
                       {"--batch=-1 -f x.ppl", "--batch=-1"},
                       {"--batch=100001", "--batch=100001"},
                       {"--batch=99999999999999999999", "--batch=99999999999999999999"},
                       {"--batch=+5", "--batch=+5"},
                       {"--batch= -f x.ppl", "--batch="}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        EXPECT_EQ(ParseCommandLine(b.line).BadOption, b.option);
    }
    EXPECT_EQ(*ParseCommandLine("--delete-limit=0").DeleteLimit, 0);
    EXPECT_EQ(*ParseCommandLine("--delete-limit=100").DeleteLimit, 100);
}

// "--batch=N" sets no other switch and is read up to the next blank.
TEST(CommandLineTest, BatchOptionLeavesTheSwitchesAlone) {
    struct Case {
        const char* line;
        int batchRows;  // -1: not set
    };
    const Case cases[] = {
        {"--batch=1000 -f x.ppl", 1000},
        {"-f x.ppl --batch=0", 0},
        {"-f x.ppl --batch=100000", 100000},
        {"-f x.ppl --batch=100001", -1},
        {"-f x.ppl --batch=", -1},
        {"-f x.ppl --batch=12k", -1},
        {"-f x.ppl --batch=-5", -1},
        {"-f x.ppl", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine parsed = ParseCommandLine(c.line);
        EXPECT_EQ(parsed.BatchRows.value_or(-1), c.batchRows);
        // A value it cannot take is refused, like the other options' values.
        EXPECT_EQ(parsed.BadOption.empty(),
                  std::string(c.line).find("--batch=") == std::string::npos || c.batchRows >= 0);
        EXPECT_TRUE(parsed.RunFile);
        EXPECT_EQ(parsed.File, "x.ppl");
    }
    const CommandLine alone = ParseCommandLine("--batch=50");
    EXPECT_FALSE(alone.RunFile);
    EXPECT_FALSE(alone.HasOverrides);
    EXPECT_FALSE(alone.Minimize);
    EXPECT_FALSE(alone.SysTray);
    EXPECT_FALSE(alone.Quiet);
    EXPECT_EQ(alone.BatchRows.value_or(-1), 50);
}

// "--part=I/N" takes part I of N; I may come from the environment. It
// switches no "-p" on, and a value that is no part stops the run.
TEST(CommandLineTest, PartOption) {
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
        const std::string option = std::string("--part=") + c.value;
        const CommandLine parsed = ParseCommandLine("-f x.ppl " + option + " -v");
        EXPECT_EQ(parsed.File, "x.ppl");
        EXPECT_TRUE(parsed.Quiet);
        EXPECT_FALSE(parsed.HasOverrides);
        if (c.index < 0) {
            EXPECT_FALSE(parsed.Part.IsSet());
            EXPECT_EQ(parsed.BadOption.rfind(option, 0), 0u) << parsed.BadOption;
        } else {
            EXPECT_EQ(parsed.BadOption, "");
            EXPECT_EQ(parsed.Part.Index, c.index);
            EXPECT_EQ(parsed.Part.Count, c.count);
        }
    }
    // The variable that gives no part is named in the refusal.
    EXPECT_NE(ParseCommandLine("--part=env:VESMAR_TEST_PART_UNSET/8")
                  .BadOption.find("VESMAR_TEST_PART_UNSET"),
              std::string::npos);
    // "-p" after or before "--part=" still gives its overrides.
    for (const char* line : {"--part=1/2 -f x.ppl -p [id=5]", "-f x.ppl -p [id=5] --part=1/2"}) {
        SCOPED_TRACE(line);
        const CommandLine parsed = ParseCommandLine(line);
        EXPECT_TRUE(parsed.HasOverrides);
        EXPECT_EQ(parsed.Overrides, "id=5");
        EXPECT_EQ(parsed.Part.Index, 1);
    }
    EXPECT_FALSE(ParseCommandLine("-f x.ppl").Part.IsSet());
}

TEST(CommandLineTest, ArgumentsAreJoinedByBlanksAPathWithBlanksQuoted) {
    const char* argv[] = {"vesmar", "-f", "a b.ppl", "-v", "-p", "[x=1 y=2]"};
    EXPECT_EQ(JoinArguments(6, argv), "-f \"a b.ppl\" -v -p [x=1 y=2]");
    EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(CommandLineTest, AFileNameInQuotesIsTakenWhole) {
    const struct {
        const char* line;
        const char* file;
    } cases[] = {
        {"-f \"/srv/my pipelines/stock.ppl\" -v", "/srv/my pipelines/stock.ppl"},
        {"-f  \"a b.ppl\"", "a b.ppl"},
        {"-f a.ppl -v", "a.ppl"},
        {"-f \"unclosed b.ppl", "\"unclosed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.line).File, c.file) << c.line;
    }
    const char* argv[] = {"vesmar", "-f", "/srv/my pipelines/stock.ppl", "-v"};
    EXPECT_EQ(ParseCommandLine(JoinArguments(4, argv)).File, "/srv/my pipelines/stock.ppl");
}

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
        ASSERT_EQ(list.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list[i].ValueText, c.expected[i]);
    }
}

TEST(OverridesTest, CommaEndsAValue) {
    FieldList list = Parameters({"a", "b"});
    ApplyOverrides(list, "a=1,b=2");
    EXPECT_EQ(list[0].ValueText, "1");
    EXPECT_EQ(list[1].ValueText, "2");
}

}  // namespace
}  // namespace vesmar
