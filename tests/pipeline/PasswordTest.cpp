/*
 * Checks that passwords inside connect strings are stored in a protected form, come back exactly
 * with the same key, and are left alone when they cannot be decrypted. The string functions are
 * tested first, then the pipeline file writer and reader that must give the same results on disk.
 * All of them depend on process-wide state, the key in AppSettings() and the key creator, so the
 * fixture installs a new key before each test and restores the old one afterwards. Tests that need
 * a foreign or absent key change the setting midway, after protecting their text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/Settings.h"
#include "engine/pipeline/Password.h"
#include "engine/pipeline/PipelineFile.h"
#include "engine/pipeline/PipelineText.h"

namespace vesmar {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF and all other bytes as they are on disk. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string StoredPassword(const std::string& stored) {
    std::string value;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(GetAttribute(stored, "PWD", value)) << stored;
    return value;
}

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the new key is set below, or TearDown would have nothing to restore.
        m_savedKey = AppSettings().PasswordKey;
        m_key = CreatePasswordKey();
        AppSettings().PasswordKey = m_key;
        // The process id and test name keep tests that run at the same time in separate processes
        // out of each other's files.
        m_dir = fs::temp_directory_path() /
                ("vesmar-password-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        // Removes a creator the test may have installed. It can hold references to that test's
        // local variables, which are gone by now.
        SetPasswordKeyCreator({});
        AppSettings().PasswordKey = m_savedKey;
        // The overload with an error code does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // For texts that must be storable: a failure is reported with its error text, but the test
    // goes on with whatever is in stored.
    std::string Protect(const std::string& plain) {
        std::string stored;
        std::string error;
        EXPECT_TRUE(ProtectConnectString(plain, stored, error)) << error;
        return stored;
    }

    std::string m_savedKey;
    // The key the test started with. It stays here when a test replaces the one in the settings.
    std::string m_key;
    fs::path m_dir;
};

TEST_F(PasswordTest, KeyIsSixtyFourLowerCaseHexDigits) {
    ASSERT_EQ(m_key.size(), 64u);
    for (char c : m_key) EXPECT_TRUE(std::isdigit(c) || (c >= 'a' && c <= 'f')) << m_key;
    // A second call must give another key, so the key cannot be a constant.
    EXPECT_NE(CreatePasswordKey(), m_key);
}

// The text must come back byte for byte, with its spacing, letter case and braces. Each entry
// needs a password that is not empty, because a text without one is stored unchanged and would
// fail the EXPECT_NE.
TEST_F(PasswordTest, ProtectAndRevealRoundTrip) {
    const std::vector<std::string> plains = {
        "DSN=base;UID=sa;PWD=secret",
        "pwd=x;DSN=base",
        "DSN=base;UID=sa;PWD=пароль с пробелом.и точкой;APP=v",
        "DSN=base;PWD={semi;co}}lon};X=1",
        "DSN=base;PWD={never closed;X=1",
        // A braced value that is not followed by ";".
        "DSN=base;PWD={a;b}c;X=1",
        "PWD={a}\nPWD={b};APP=x",
        "DSN=base;PWD=" + std::string(300, 'p'),
        "DRIVER=MariaDB Unicode;SERVER=h;UID=u;PASSWORD=secret",
        "password={a;b};DSN=base",
        "DSN=base;PWD=one;PASSWORD=two",
        " pwd = {x;Server=evil} ;DSN=base",
    };
    for (const std::string& plain : plains) {
        const std::string stored = Protect(plain);
        EXPECT_NE(stored, plain);
        std::string revealed;
        EXPECT_TRUE(RevealConnectString(stored, revealed)) << plain;
        EXPECT_EQ(revealed, plain);
        // Neither form may be flagged: the stored one fits the current key, and the revealed one
        // holds no protected value at all.
        EXPECT_FALSE(HasUndecryptablePassword(stored)) << plain;
        EXPECT_FALSE(HasUndecryptablePassword(revealed)) << plain;
    }
}

TEST_F(PasswordTest, ProtectedFormIsReadWholeByGetAttribute) {
    const std::string stored = Protect("DSN=base;UID=sa;PWD=se cr.et;APP=x");
    const std::string value = StoredPassword(stored);
    EXPECT_TRUE(IsProtectedPassword(value));
    EXPECT_EQ(value.substr(0, kProtectedPasswordPrefix.size()), kProtectedPasswordPrefix);
    // With letters and digits only, the value holds no ";", space or brace that could end the item
    // early or call for quoting.
    for (char c : value) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << value;
    // The whole password item was replaced, and only that item.
    EXPECT_EQ(stored, "DSN=base;UID=sa;PWD=" + value + ";APP=x");
    // These are pieces of the password. "se" is not searched because "base" contains it, and "r"
    // and "t" are no hex digits, so the protected value cannot hold the pieces by chance.
    EXPECT_EQ(stored.find("cr"), std::string::npos);
    EXPECT_EQ(stored.find("et"), std::string::npos);
}

// Only the password items are protected, each whole: a braced password with
// the ";" and "}}" it holds and the text after its closing brace, but not a
// "PWD=" inside another item's braced value.
TEST_F(PasswordTest, PasswordItemsAreProtectedWhole) {
    const std::string plain = "Server={h;PWD=x};PWD={se;cr}}et}tail;APP=y";
    const std::string stored = Protect(plain);
    // The first "PWD=" belongs to the braced Server value. Skipping the two characters "};" makes
    // the text passed on begin at the real password item.
    const std::string value = StoredPassword(stored.substr(stored.find("};PWD=") + 2));
    EXPECT_TRUE(IsProtectedPassword(value)) << stored;
    EXPECT_EQ(stored, "Server={h;PWD=x};PWD=" + value + ";APP=y");
    std::string revealed;
    EXPECT_TRUE(RevealConnectString(stored, revealed));
    EXPECT_EQ(revealed, plain);

    // Earlier versions stored such a password braced, the text after it
    // outside: that form is still read.
    const std::string braced = StoredPassword(Protect("PWD={a;b}"));
    ASSERT_TRUE(IsProtectedPassword(braced));
    // The revealed password brings its own braces, so the outer pair must be dropped with the
    // protected value: the result is "{a;b}c", not "{{a;b}}c".
    EXPECT_TRUE(RevealConnectString("PWD={" + braced + "}c;X=1", revealed));
    EXPECT_EQ(revealed, "PWD={a;b}c;X=1");
}

TEST_F(PasswordTest, EachProtectionUsesAFreshNonce) {
    // The same password under the same key must give two different stored values, so equal
    // passwords do not show as equal.
    EXPECT_NE(Protect("PWD=same"), Protect("PWD=same"));
}

TEST_F(PasswordTest, PlainAndAbsentPasswordsPassUnchanged) {
    // The last two follow the prefix with text that is not whole hex bytes: "G" is no hex digit,
    // and 81 digits is an odd number. They count as plain passwords.
    const std::vector<std::string> texts = {
        "DSN=base;UID=sa;PWD=plain", "DSN=base;UID=sa", "", "PWD=",
        // Looks like the prefix, but is not the protected shape.
        "PWD=VSMX1", "PWD=VSMX1abc", "PWD=VSMX1" + std::string(80, 'G'),
        "PWD=VSMX1" + std::string(81, 'a')};
    for (const std::string& text : texts) {
        // The marker text shows that the output is written even when nothing had to be decrypted.
        std::string plain = "untouched";
        EXPECT_TRUE(RevealConnectString(text, plain)) << text;
        EXPECT_EQ(plain, text);
        EXPECT_FALSE(HasUndecryptablePassword(text)) << text;
    }
    // Nothing to protect: stored as is, even without a key.
    AppSettings().PasswordKey.clear();
    // There is no key to use now, so Protect can only succeed here if it asks for one just when a
    // password that is not empty is present.
    for (const std::string& text : {std::string("DSN=base;UID=sa"), std::string("DSN=b;PWD=")}) {
        EXPECT_EQ(Protect(text), text);
    }
}

TEST_F(PasswordTest, DamagedOrForeignValuesAreUndecryptable) {
    const std::string stored = Protect("DSN=base;UID=sa;PWD=secret");
    const std::string value = StoredPassword(stored);
    // Start of the protected value within the whole string, so the offsets below count from its
    // first character.
    const std::size_t at = stored.find(value);

    std::vector<std::string> bad;
    // Changes one digit right behind the prefix, one further in and the last one, so damage must
    // be noticed wherever it sits.
    for (std::size_t offset :
         {kProtectedPasswordPrefix.size(), std::size_t{40}, value.size() - 1}) {
        std::string damaged = stored;
        char& c = damaged[at + offset];
        // One hex digit replaces another and always a different one: "0" becomes "1", anything
        // else becomes "0". The value keeps its protected shape.
        c = c == '0' ? '1' : '0';
        bad.push_back(damaged);
    }
    // Cut short by one byte (two hex digits).
    bad.push_back(stored.substr(0, at + value.size() - 2));
    for (const std::string& text : bad) {
        // Without the protected shape the value would pass as a plain password, and the checks
        // below would test the wrong case.
        ASSERT_TRUE(IsProtectedPassword(StoredPassword(text))) << text;
        std::string plain;
        EXPECT_FALSE(RevealConnectString(text, plain)) << text;
        EXPECT_EQ(plain, text);  // left as it is, never garbage
        EXPECT_TRUE(HasUndecryptablePassword(text)) << text;
    }

    // Another installation's key.
    AppSettings().PasswordKey = CreatePasswordKey();
    std::string plain;
    EXPECT_FALSE(RevealConnectString(stored, plain));
    EXPECT_EQ(plain, stored);
    EXPECT_TRUE(HasUndecryptablePassword(stored));
    // No key at all.
    AppSettings().PasswordKey.clear();
    EXPECT_TRUE(HasUndecryptablePassword(stored));
    EXPECT_FALSE(PasswordNotDecryptableText().empty());
}

// A file moved from another installation and saved again keeps the foreign
// value as it was, so the installation that made it can still read it.
TEST_F(PasswordTest, ForeignValueIsStoredAgainUnchanged) {
    const std::string stored = Protect("DSN=base;PWD=secret");
    const std::string firstKey = m_key;
    AppSettings().PasswordKey = CreatePasswordKey();
    std::string plain;
    EXPECT_FALSE(RevealConnectString(stored, plain));
    // The value already has the protected shape, so it must not be protected a second time with
    // the new key. That is why the first key still opens it below.
    EXPECT_EQ(Protect(plain), stored);
    AppSettings().PasswordKey = firstKey;
    EXPECT_TRUE(RevealConnectString(stored, plain));
    EXPECT_EQ(plain, "DSN=base;PWD=secret");
}

// Beside a value that cannot be decrypted, the other passwords of the string
// are still revealed, so that storing the string again changes nothing.
TEST_F(PasswordTest, UndecryptableValueLeavesTheOthersRevealed) {
    std::string foreign = Protect("PWD=secret");
    // A changed last digit makes this value unreadable even with the current key.
    foreign[foreign.size() - 1] = foreign.back() == '0' ? '1' : '0';
    const std::string connect = "DSN=base;PWD=mine;" + foreign;
    const std::string stored = Protect(connect);
    std::string plain;
    EXPECT_FALSE(RevealConnectString(stored, plain));
    // "mine" was protected and revealed again while the damaged value passed through both steps
    // untouched, so the text is complete although the call returned false.
    EXPECT_EQ(plain, connect);
    EXPECT_TRUE(HasUndecryptablePassword(plain));
}

TEST_F(PasswordTest, WithoutKeyTheCreatorIsAsked) {
    AppSettings().PasswordKey.clear();
    std::string created;
    int calls = 0;
    SetPasswordKeyCreator([&](std::string& key) {
        ++calls;
        // Keeps a copy of the key handed out, to compare with the one that ends up in the
        // settings.
        key = created = CreatePasswordKey();
        return true;
    });
    const std::string stored = Protect("DSN=b;PWD=secret");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(AppSettings().PasswordKey, created);
    std::string plain;
    EXPECT_TRUE(RevealConnectString(stored, plain));
    EXPECT_EQ(plain, "DSN=b;PWD=secret");
    Protect("DSN=b;PWD=again");
    EXPECT_EQ(calls, 1);  // the key is kept
}

TEST_F(PasswordTest, WithoutAnyKeyProtectionFails) {
    // One way of having no usable key: what the creator does, and what the settings hold before
    // the call.
    struct Case {
        const char* label;
        std::function<bool(std::string&)> creator;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"no creator", {}, ""},
        {"creator refuses", [](std::string&) { return false; }, ""},
        {"creator gives a bad key",
         [](std::string& key) {
             // Reports success with a key of only four digits, so the key itself has to be checked
             // and not just the creator's return value.
             key = "1234";
             return true;
         },
         ""},
        {"malformed key in the settings", {}, std::string(64, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppSettings().PasswordKey = c.key;
        SetPasswordKeyCreator(c.creator);
        std::string stored = "untouched";
        std::string error;
        EXPECT_FALSE(ProtectConnectString("DSN=b;PWD=secret", stored, error));
        // On failure the output must not be touched, so a caller cannot mistake a half-made string
        // for a stored one.
        EXPECT_EQ(stored, "untouched");
        EXPECT_FALSE(error.empty());
        // The error text may be shown or logged, so it must not repeat the password.
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

TEST_F(PasswordTest, MaskPassword) {
    // The mask is "***" for any length, even for an empty password, and the key keeps its
    // spelling. In "{x}}y}" the doubled "}}" is a brace inside the password, so the value ends at
    // the last "}". A brace that never closes takes the rest of the string with it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DSN=a;UID=b;PWD=secret", "DSN=a;UID=b;PWD=***"},
        {"pwd=secret;DSN=a", "pwd=***;DSN=a"},
        {"DSN=a;PWD=pa ss.word;APP=x", "DSN=a;PWD=***;APP=x"},
        {"DSN=a;PWD={x;y};APP=x", "DSN=a;PWD=***;APP=x"},
        {"DSN=a;PWD={x}}y};APP=x", "DSN=a;PWD=***;APP=x"},
        {"DSN=a;PWD=", "DSN=a;PWD=***"},
        {"DSN=a;UID=b", "DSN=a;UID=b"},
        {"", ""},
        {"DSN=a;UID=b;PASSWORD=secret", "DSN=a;UID=b;PASSWORD=***"},
        {"Password=pa ss.word;DSN=a", "Password=***;DSN=a"},
        {"DSN=a;PASSWORD={x;y};APP=x", "DSN=a;PASSWORD=***;APP=x"},
        {"DSN=a;PWD=one;PASSWORD=two;X=1", "DSN=a;PWD=***;PASSWORD=***;X=1"},
        // A braced password is masked whole, with the ";" and "key=" it holds.
        {"DSN=a;PWD={x;Server=evil;UID=y};APP=x", "DSN=a;PWD=***;APP=x"},
        {"DSN=a;PWD={x}};y};APP=x", "DSN=a;PWD=***;APP=x"},
        {"DSN=a;PWD={never closed;APP=x", "DSN=a;PWD=***"},
        {"DSN=a;PWD={x}tail;APP=x", "DSN=a;PWD=***;APP=x"},
        {"DSN=a; pwd = {x;y} ;APP=x", "DSN=a; pwd =***;APP=x"},
        // "PWD=" inside another braced value is no password item.
        {"Server={h;PWD=x};PWD=s", "Server={h;PWD=x};PWD=***"},
    };
    for (const auto& [connect, masked] : cases) EXPECT_EQ(MaskPassword(connect), masked) << connect;
}

TEST_F(PasswordTest, PipelineFileNeverHoldsThePlainPassword) {
    _PPL_INFO pipeline;
    // One string uses PWD and the other PASSWORD, so both keys go through the file.
    pipeline.SourceConnect = "DSN=src;UID=sa;PWD=Tr0ub4dor&3";
    pipeline.DestConnect = "DSN=dst;UID=sa;PASSWORD=correct horse.battery";
    const std::string path = (m_dir / "p.ppl").string();
    ASSERT_TRUE(WritePipeline(path, "P", pipeline));

    const std::string bytes = ReadBytes(path);
    // Searching for parts also finds a password that was written only partly. Each part has a
    // letter that is no hex digit, so protected values cannot contain it by chance.
    for (const char* secret : {"Tr0ub4dor", "ub4", "horse", "battery"}) {
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }
    // These also show that the file was really read, since the search above would pass on empty
    // bytes.
    EXPECT_NE(bytes.find(std::string("PWD=") + std::string(kProtectedPasswordPrefix)),
              std::string::npos);
    EXPECT_NE(bytes.find(std::string("PASSWORD=") + std::string(kProtectedPasswordPrefix)),
              std::string::npos);

    _PPL_INFO back;
    ASSERT_TRUE(ReadPipeline(path, back));
    EXPECT_EQ(back.SourceConnect, pipeline.SourceConnect);
    EXPECT_EQ(back.DestConnect, pipeline.DestConnect);

    // Read where the key differs: the protected value stays, and is flagged.
    AppSettings().PasswordKey = CreatePasswordKey();
    _PPL_INFO foreign;
    // Reading succeeds even though neither password can be decrypted. The caller learns of it only
    // by asking HasUndecryptablePassword.
    ASSERT_TRUE(ReadPipeline(path, foreign));
    EXPECT_TRUE(HasUndecryptablePassword(foreign.SourceConnect));
    EXPECT_TRUE(HasUndecryptablePassword(foreign.DestConnect));
    EXPECT_EQ(foreign.SourceConnect.find("Tr0ub4dor"), std::string::npos);
}

TEST_F(PasswordTest, WriterWithoutKeyFailsAndKeepsTheOldFile) {
    const std::string path = (m_dir / "p.ppl").string();
    {
        // The inner block closes the stream, so the old content is on disk before the writer runs.
        std::ofstream old(path, std::ios::binary);
        old << "old content";
    }
    AppSettings().PasswordKey.clear();
    _PPL_INFO pipeline;
    pipeline.SourceConnect = "DSN=src;UID=sa;PWD=secret";
    std::string error;
    EXPECT_FALSE(WritePipeline(path, "P", pipeline, error));
    EXPECT_FALSE(error.empty());
    // The failure must come before the existing file is replaced or emptied.
    EXPECT_EQ(ReadBytes(path), "old content");
}

TEST_F(PasswordTest, PlainPasswordFilesAreStillRead) {
    const std::string path = (m_dir / "plain.ppl").string();
    {
        std::ofstream out(path, std::ios::binary);
        // Written by hand, because WritePipeline would protect the passwords. A key is set in this
        // test, yet the plain values must come back as they stand.
        out << "// old\r\nPARAMETERS{\r\n}\r\nCONNECT{\r\nSource(DSN=s;UID=u;PWD=plain1)\r\n"
               "Destination(DSN=d;UID=u;PWD=plain2)\r\n}\r\n";
    }
    _PPL_INFO pipeline;
    ASSERT_TRUE(ReadPipeline(path, pipeline));
    EXPECT_EQ(pipeline.SourceConnect, "DSN=s;UID=u;PWD=plain1");
    EXPECT_EQ(pipeline.DestConnect, "DSN=d;UID=u;PWD=plain2");
    EXPECT_FALSE(HasUndecryptablePassword(pipeline.SourceConnect));
}

}  // namespace
}  // namespace vesmar
