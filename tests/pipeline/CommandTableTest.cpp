#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/pipeline/CommandTable.h"

namespace vesmar {
namespace {

struct Command {
    int event;
    std::string name;
    std::string field;
    std::string command;
};

void ExpectCommands(const CommandList& commands, const std::vector<Command>& expected,
                    const std::string& context) {
    ASSERT_EQ(commands.size(), expected.size()) << context;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const _CMD_INFO& c = commands[i];
        const Command& e = expected[i];
        EXPECT_EQ(c.Event, e.event) << context << " #" << i;
        EXPECT_EQ(c.EventName, e.name) << context << " #" << i;
        EXPECT_EQ(c.FieldName, e.field) << context << " #" << i;
        EXPECT_EQ(c.Command, e.command) << context << " #" << i;
        EXPECT_EQ(c.StatementCount, 0) << context << " #" << i;
        EXPECT_TRUE(c.Statements.empty()) << context << " #" << i;
        EXPECT_TRUE(c.StatementParameters.empty()) << context << " #" << i;
    }
}

TEST(CommandTableTest, EventNameByCode) {
    const char* names[] = {"OnStart",  "OnEnd",    "CallExec", "CallBack", "OnInsert", "OnUpdate",
                           "OnDelete", "ReInsert", "ReUpdate", "ReDelete", "OnChange", "ReChange"};
    for (int code = 1; code <= 12; ++code) EXPECT_EQ(EventName(code), names[code - 1]) << code;
    EXPECT_EQ(EventName(0), "");
    EXPECT_EQ(EventName(13), "");
    EXPECT_EQ(EventName(-1), "");
}

TEST(CommandTableTest, ReadsWellFormedTables) {
    struct Case {
        std::string text;
        std::vector<Command> expected;
    } cases[] = {
        {"", {}},
        {"OnStart(  delete from t  )", {{1, "OnStart", "", "delete from t"}}},
        // Fixed events come out in event-code order, whatever the text order.
        {"ReDelete(rd)\r\nOnEnd(e)\r\nOnStart(s)\r\nCallBack(cb)\r\nCallExec(ce)\r\n"
         "OnInsert(i)\r\nOnUpdate(u)\r\nOnDelete(d)\r\nReInsert(ri)\r\nReUpdate(ru)",
         {{1, "OnStart", "", "s"},
          {2, "OnEnd", "", "e"},
          {3, "CallExec", "", "ce"},
          {4, "CallBack", "", "cb"},
          {5, "OnInsert", "", "i"},
          {6, "OnUpdate", "", "u"},
          {7, "OnDelete", "", "d"},
          {8, "ReInsert", "", "ri"},
          {9, "ReUpdate", "", "ru"},
          {10, "ReDelete", "", "rd"}}},
        // Fixed keywords match in any letter case; only the first entry counts.
        {"onstart(a)\r\nONSTART(b)", {{1, "OnStart", "", "a"}}},
        // Balanced brackets inside a command belong to it.
        {"OnInsert(update t set n = (select max(n) from u) where id = :ID)",
         {{5, "OnInsert", "", "update t set n = (select max(n) from u) where id = :ID"}}},
        // A table of OnChange entries only, the first at the first character.
        {"OnChange.NAME(update a set x = 1)\r\nOnChange.PRICE(update b set y = (2))",
         {{11, "OnChange", "NAME", "update a set x = 1"},
          {11, "OnChange", "PRICE", "update b set y = (2)"}}},
        // Fixed first, then OnChange, then ReChange entries, each in text order.
        {"ReChange.B(rb)\r\nOnChange.A(oa)\r\nOnEnd(e)\r\nReChange.C(rc)\r\nOnChange.D(od)",
         {{2, "OnEnd", "", "e"},
          {11, "OnChange", "A", "oa"},
          {11, "OnChange", "D", "od"},
          {12, "ReChange", "B", "rb"},
          {12, "ReChange", "C", "rc"}}},
        // The same field twice: GetElement finds the first entry both times.
        {"OnChange.A(x)\r\nOnChange.B(y (z))\r\nOnChange.A(second)",
         {{11, "OnChange", "A", "x"}, {11, "OnChange", "B", "y (z)"}, {11, "OnChange", "A", "x"}}},
        // Searching goes on behind the command: an entry's text inside
        // another entry's command is not read.
        {"OnChange.A(x OnChange.B(1) y)\r\nReChange.A(z)",
         {{11, "OnChange", "A", "x OnChange.B(1) y"}, {12, "ReChange", "A", "z"}}},
        // "OnChange." is searched in exact case, its key by GetElement in any case.
        {"onchange.A(x) OnChange.A(y)", {{11, "OnChange", "A", "x"}}},
        // A CallExec command that holds "OnEnd(" ahead of the real entry.
        {"CallExec(exec p('x onend(1)'))\r\nOnEnd(real)",
         {{2, "OnEnd", "", "1"}, {3, "CallExec", "", "exec p('x onend(1)')"}}},
        // A fixed event whose brackets never close is simply absent.
        {"OnStart(a\r\nOnEnd(b", {}},
        // Keys are found anywhere; "OnChange" without a point is no entry.
        {"OnChange(x)", {}},
        {"OnUpdate()", {{6, "OnUpdate", "", ""}}},
        // Non-ASCII text passes through unchanged.
        {"OnStart(insert into журнал values ('ё'))",
         {{1, "OnStart", "", "insert into журнал values ('ё')"}}},
    };
    for (const Case& c : cases) {
        CommandList commands;
        EXPECT_TRUE(ParseCommands(c.text, commands)) << c.text;
        ExpectCommands(commands, c.expected, c.text);
    }
}

TEST(CommandTableTest, FailsOnBrokenFieldEntries) {
    struct Case {
        std::string text;
        std::vector<Command> kept;
    } cases[] = {
        // "OnChange." at the very end, and without any "(" after it.
        {"OnStart(s) OnChange.", {{1, "OnStart", "", "s"}}},
        {"OnChange.A(a) OnChange.B", {{11, "OnChange", "A", "a"}}},
        {"ReChange.", {}},
        // A command that never closes.
        {"OnChange.A(a (b)", {}},
        {"OnChange.A(a)\r\nReChange.A(b", {{11, "OnChange", "A", "a"}}},
        // White space between the name and "(" makes the entry unreadable.
        {"OnChange.B (y)", {}},
        // A lower-case "onchange." is no entry; the "OnChange." after it is.
        {"onchange.A(x) OnChange.", {}},
    };
    for (const Case& c : cases) {
        CommandList commands;
        EXPECT_FALSE(ParseCommands(c.text, commands)) << c.text;
        ExpectCommands(commands, c.kept, c.text);
    }
}

TEST(CommandTableTest, EmptiesTheListFirst) {
    CommandList commands;
    ASSERT_TRUE(ParseCommands("OnStart(a)\r\nOnEnd(b)", commands));
    ASSERT_TRUE(ParseCommands("OnEnd(c)", commands));
    ExpectCommands(commands, {{2, "OnEnd", "", "c"}}, "second read");
}

// Tables written the way the job commands page writes them read back the same.
TEST(CommandTableTest, ReadsBackWhatTheCommandsPageWrites) {
    const std::vector<std::string> letters = {"a", "Z", " ",    "=",   ":",      "'", ",",
                                              ";", "ж", "\r\n", "(x)", "(y(z))", "."};
    std::mt19937 random(2024);
    auto commandText = [&]() {
        std::string text;
        const int length = static_cast<int>(random() % 10) + 1;
        for (int i = 0; i < length; ++i) text += letters[random() % letters.size()];
        std::string_view trimmed = text;
        while (!trimmed.empty() &&
               (trimmed.front() == ' ' || trimmed.front() == '\r' || trimmed.front() == '\n'))
            trimmed.remove_prefix(1);
        while (!trimmed.empty() &&
               (trimmed.back() == ' ' || trimmed.back() == '\r' || trimmed.back() == '\n'))
            trimmed.remove_suffix(1);
        return std::string(trimmed.empty() ? "x" : trimmed);
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<Command> expected;
        std::string text;
        for (int event = 1; event <= 10; ++event) {
            if (random() % 2 == 0)
                continue;
            Command c{event, EventName(event), "", commandText()};
            text += c.name + "(" + c.command + ")\r\n";
            expected.push_back(c);
        }
        for (int event = 11; event <= 12; ++event) {
            const int count = static_cast<int>(random() % 3);
            for (int i = 0; i < count; ++i) {
                Command c{event, EventName(event), "F" + std::to_string(i), commandText()};
                text += c.name + "." + c.field + "(" + c.command + ")\r\n";
                expected.push_back(c);
            }
        }
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        CommandList commands;
        EXPECT_TRUE(ParseCommands(text, commands)) << text;
        ExpectCommands(commands, expected, text);
    }
}

// Malformed input of every shape: the reader ends, stays inside the text and
// gives well-formed records.
TEST(CommandTableTest, SurvivesArbitraryText) {
    const std::vector<std::string> pieces = {"OnChange.", "ReChange.", "OnStart",   "OnEnd",
                                             "(",         ")",         " ",         "A",
                                             "\r\n",      ".",         "onchange.", "x"};
    std::mt19937 random(31337);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        CommandList commands;
        ParseCommands(text, commands);
        int lastEvent = 0;
        for (const _CMD_INFO& c : commands) {
            EXPECT_GE(c.Event, 1) << text;
            EXPECT_LE(c.Event, 12) << text;
            EXPECT_EQ(c.EventName, EventName(c.Event)) << text;
            // Fixed events once each in code order, then OnChange, then ReChange.
            if (c.Event <= 10) {
                EXPECT_GT(c.Event, lastEvent) << text;
                EXPECT_TRUE(c.FieldName.empty()) << text;
            } else {
                EXPECT_GE(c.Event, lastEvent) << text;
            }
            lastEvent = c.Event;
            EXPECT_NE(text.find(c.Command), std::string::npos) << text;
        }
        EXPECT_LE(commands.size(), text.size() / 2 + 1) << text;
    }
}

}  // namespace
}  // namespace vesmar
