// The one reader of connection strings: braces hold ";", "=" and "}}" as
// text, so that a braced value is never taken for an item of its own; keys
// match without regard to case and blanks; the last of a repeated key counts,
// as the driver manager and the drivers take it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/ConnectSettings.h"
#include "engine/db/ConnectString.h"

namespace vesmar::test {
namespace {

struct LookUpCase {
    const char* Connect;
    const char* Key;
    bool Found;
    const char* Value;
};

TEST(ConnectStringTest, LooksUpTheItemTheDriverTakes) {
    const LookUpCase cases[] = {
        {"DSN=a;UID=b;PWD=c", "PWD", true, "c"},
        {"DSN=a;UID=b;PWD=c", "DSN", true, "a"},
        // Braces hold ";" and "=", and "}}" stands for one "}".
        {"DSN=a;PWD={x;y};UID=u", "PWD", true, "x;y"},
        {"DSN=a;PWD={x;y};UID=u", "UID", true, "u"},
        {"PWD={a}}b};UID=u", "PWD", true, "a}b"},
        {"PWD={x}};y}", "PWD", true, "x};y"},
        {"PWD={}}};UID=u", "PWD", true, "}"},
        {"DRIVER={PostgreSQL Unicode};SERVER=h", "DRIVER", true, "PostgreSQL Unicode"},
        // A braced value that holds "key=" is no item of its own.
        {"Server=good;PWD={p;Server=evil;Port=1}", "Server", true, "good"},
        {"PWD={p;Server=evil;Port=1};Server=good", "Server", true, "good"},
        {"Driver=X;PWD={p;Server=evil}", "Server", false, ""},
        {"Driver=X;PWD={p;Server=evil}", "Port", false, ""},
        {"Server=h;Database={PWD=x;y}", "PWD", false, ""},
        {"PWD={}};Server=evil}", "Server", false, ""},
        {"PWD={}};Server=evil}", "PWD", true, "};Server=evil"},
        // A brace that never closes takes the rest of the text.
        {"PWD={abc;Server=evil", "Server", false, ""},
        {"PWD={abc;Server=evil", "PWD", true, "abc;Server=evil"},
        // Blanks around keys and plain values, and before a brace.
        {"  Server  =  db1 ;PORT=1", "Server", true, "db1"},
        {"DSN=a; PWD = {x;y} ;UID=u", "PWD", true, "x;y"},
        {"DSN=a;PWD={ x }", "PWD", true, " x "},
        // Keys in any case.
        {"pwd=s", "PWD", true, "s"},
        {"PwD=s", "pWd", true, "s"},
        // The last of a repeated key counts, whatever the case of each.
        {"Port=1;PORT=2", "Port", true, "2"},
        {"PWD={a;b};pwd=c", "PWD", true, "c"},
        {"PWD=c;pwd={a;b}", "PWD", true, "a;b"},
        {"Port=1;Port=", "Port", true, ""},
        // Empty values are found.
        {"PWD=;DSN=a", "PWD", true, ""},
        {"PWD={}", "PWD", true, ""},
        {"DSN=a;PWD=", "PWD", true, ""},
        // A trailing ";", empty pieces and pieces without "=".
        {"DSN=a;", "DSN", true, "a"},
        {";;DSN=a;;", "DSN", true, "a"},
        {"FOO;DSN=a", "DSN", true, "a"},
        {"FOO;DSN=a", "FOO", false, ""},
        // Text after a closing brace belongs to no value and no key.
        {"PWD={a}junk;Server=s", "PWD", true, "a"},
        {"PWD={a}junk;Server=s", "Server", true, "s"},
        {"PWD={a}Server=evil", "Server", false, ""},
        // A key is the whole key, never the end of a longer one.
        {"XPWD=a", "PWD", false, ""},
        {"Options=a=b", "Options", true, "a=b"},
        {"DSN=a", "UID", false, ""},
        {"", "DSN", false, ""},
    };
    for (const LookUpCase& c : cases) {
        std::string value = "untouched";
        EXPECT_EQ(ConnectItem(c.Connect, c.Key, value), c.Found) << c.Connect << " / " << c.Key;
        EXPECT_EQ(value, c.Found ? std::string(c.Value) : std::string("untouched"))
            << c.Connect << " / " << c.Key;
    }
}

TEST(ConnectStringTest, ItemsKnowWhereTheyStand) {
    const std::string connect = "DSN=a; PWD = {x;y}}z} tail;;NOKEY;UID=u;";
    const std::vector<ConnectStringItem> items = ReadConnectItems(connect);
    ASSERT_EQ(items.size(), 4u);
    auto text = [&connect](std::size_t begin, std::size_t end) {
        return connect.substr(begin, end - begin);
    };
    EXPECT_EQ(items[0].Key, "DSN");
    EXPECT_EQ(text(items[0].Begin, items[0].End), "DSN=a");
    EXPECT_EQ(text(items[0].ValueBegin, items[0].ValueEnd), "a");
    EXPECT_FALSE(items[0].Braced);

    EXPECT_EQ(items[1].Key, "PWD");
    EXPECT_EQ(items[1].Value, "x;y}z");
    EXPECT_TRUE(items[1].Braced);
    EXPECT_EQ(text(items[1].Begin, items[1].End), " PWD = {x;y}}z} tail");
    EXPECT_EQ(text(items[1].ValueBegin, items[1].ValueEnd), " {x;y}}z}");

    EXPECT_EQ(items[2].Key, "");
    EXPECT_EQ(text(items[2].Begin, items[2].End), "NOKEY");

    EXPECT_EQ(items[3].Key, "UID");
    EXPECT_EQ(text(items[3].Begin, items[3].End), "UID=u");
}

TEST(ConnectStringTest, WrittenValuesReadBackUnchanged) {
    const struct {
        const char* Value;
        const char* Written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a}b", "a}b"},
        {"a=b", "a=b"},
        {"a;b", "{a;b}"},
        {"{x", "{{x}"},
        {"x;}y", "{x;}}y}"},
        {" lead", "{ lead}"},
        {"trail ", "{trail }"},
        {"}};{", "{}}}};{}"},
        {"p;Server=evil", "{p;Server=evil}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConnectValueText(c.Value), c.Written) << c.Value;
        const std::string connect = "PWD=" + ConnectValueText(c.Value) + ";Server=good";
        std::string value;
        EXPECT_TRUE(ConnectItem(connect, "PWD", value)) << connect;
        EXPECT_EQ(value, c.Value) << connect;
        EXPECT_TRUE(ConnectItem(connect, "Server", value)) << connect;
        EXPECT_EQ(value, "good") << connect;
    }
}

TEST(ConnectStringTest, SettingOfSeveralNamesTakesTheLastWritten) {
    const struct {
        const char* Connect;
        const char* Server;
    } cases[] = {
        {"Server=a;Servername=b", "b"},
        {"Servername=b;Server=a", "a"},
        {"Host=h", "h"},
        {"Server=a;PWD={x;Servername=evil}", "a"},
        {"UID=u", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstSetting(c.Connect, {"Server", "Servername", "Host"}), c.Server) << c.Connect;
    }
}

}  // namespace
}  // namespace vesmar::test
