// The settings store: defaults, damaged files, the round trip of every value,
// the text length limit, the registered pipeline list, the password key and
// the owner-only file mode. Every test has its own settings file.

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/SettingsStore.h"
#include "engine/runtime/Settings.h"
#include "engine/pipeline/Password.h"

using namespace vesmar;

namespace {

// The options with the defaults a store without values must give.
struct ExpectedOption {
    // The key under "Config\options\" in the file, and the message of a failed check in
    // roundTripOfEveryValue.
    const char* Name;
    // One of Text and Number is set and the other is null. The loops test one of them and then use
    // the other without a further check, so a row with neither would dereference a null member
    // pointer.
    std::string Settings::*Text;
    int Settings::*Number;
    // Null for a number option. It may be compared only after Text was found set, since comparing
    // a std::string with a null pointer is undefined.
    const char* TextDefault;
    int NumberDefault;
};

// Number stays null, which is what marks the row as a text option. Without a third argument the
// expected default is the empty text.
ExpectedOption T(const char* name, std::string Settings::*member, const char* def = "") {
    return {name, member, nullptr, def, 0};
}

ExpectedOption N(const char* name, int Settings::*member, int def = 0) {
    return {name, nullptr, member, nullptr, def};
}

// Built on the first call and kept until the program ends, so the pointers FindOption hands out
// stay valid. The order of the rows decides which value each option gets in roundTripOfEveryValue.
// An option added to Settings is covered by the default and round-trip checks only once it has a
// row here.
const std::vector<ExpectedOption>& Options() {
    static const std::vector<ExpectedOption> options = {
        T("DirPpl", &Settings::DirPpl),
        T("DirLog", &Settings::DirLog),
        T("DirMsg", &Settings::DirMsg),
        T("FileLog", &Settings::FileLog),
        T("FileMsg", &Settings::FileMsg),
        T("PplImp", &Settings::PplImp),
        T("PplExp", &Settings::PplExp),
        N("UseImp", &Settings::UseImp),
        N("UseExp", &Settings::UseExp),
        T("LangID", &Settings::LangID, "ENG"),
        N("SplashW", &Settings::SplashW),
        N("Minimize", &Settings::Minimize),
        N("SysTray", &Settings::SysTray),
        N("SavePos", &Settings::SavePos),
        N("SaveMDI", &Settings::SaveMDI),
        N("MaxiMDI", &Settings::MaxiMDI),
        N("DefType", &Settings::DefType, 1),
        N("AutoExc", &Settings::AutoExc),
        N("DelFile", &Settings::DelFile),
        N("WriteOpr", &Settings::WriteOpr),
        N("WriteMsg", &Settings::WriteMsg),
        N("ShowErr", &Settings::ShowErr, 1),
        N("TraceOpr", &Settings::TraceOpr),
        N("TraceCmd", &Settings::TraceCmd),
        N("TraceSel", &Settings::TraceSel),
        N("Depart", &Settings::Depart),
        N("ExcTime", &Settings::ExcTime),
        N("IntTime", &Settings::IntTime),
        T("FileImp", &Settings::FileImp),
        T("FileExp", &Settings::FileExp),
        T("FileEmp", &Settings::FileEmp),
        T("DirPut", &Settings::DirPut),
        T("DirGet", &Settings::DirGet),
        T("NameArc", &Settings::NameArc),
        T("OemCodePage", &Settings::OemCodePage, "CP866"),
        T("AnsiCodePage", &Settings::AnsiCodePage, "CP1251"),
        N("DeleteLimit", &Settings::DeleteLimit),
        N("BatchRows", &Settings::BatchRows),
    };
    return options;
}

// The comparison is exact, including case. An unknown name gives nullptr, which callers have to
// check before they use the member pointers.
const ExpectedOption* FindOption(const QString& name) {
    for (const ExpectedOption& option : Options()) {
        if (name == QLatin1String(option.Name)) {
            return &option;
        }
    }
    return nullptr;
}

// The names of the options whose value in `settings` is not the default,
// with the value found; empty when all are defaults.
QStringList NonDefaults(const Settings& settings) {
    // Pipelines and PasswordKey have no row in Options(), so an empty result says nothing about
    // them; tests that need them empty check them separately.
    QStringList wrong;
    for (const ExpectedOption& option : Options()) {
        if (option.Text != nullptr) {
            if (settings.*option.Text != option.TextDefault) {
                // Both texts go into one arg() call, so a "%1" or "%2" inside the found value is
                // not taken for a placeholder.
                wrong << QStringLiteral("%1=\"%2\"")
                             .arg(QLatin1String(option.Name),
                                  QString::fromStdString(settings.*option.Text));
            }
        } else if (settings.*option.Number != option.NumberDefault) {
            wrong << QStringLiteral("%1=%2")
                         .arg(QLatin1String(option.Name))
                         .arg(settings.*option.Number);
        }
    }
    return wrong;
}

// An INI file text with the given lines under the program's key path; each
// line names its group relative to "Software/Vesmar/3.3/".
QByteArray Ini(const QList<QByteArray>& lines) {
    // QSettings joins the section and the backslash-separated key into one path: the line
    // "Config\options\ShowErr=0" ends up as "Software/Vesmar/3.3/Config/options/ShowErr". The
    // lines are not escaped here, so a test can write malformed values on purpose.
    QByteArray text = "[Software]\n";
    for (const QByteArray& line : lines) {
        text += "Vesmar\\3.3\\" + line + "\n";
    }
    return text;
}

// Flattens an entry to "index|type|file|name", so that QCOMPARE can compare entries as plain
// strings. File and name are filled in by one call, so a percent sign in the file name cannot
// disturb the name.
QString Entry(const _PPL& entry) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(entry.Index)
        .arg(entry.Type)
        .arg(QString::fromStdString(entry.File), QString::fromStdString(entry.Name));
}

QStringList Entries(const std::vector<_PPL>& entries) {
    QStringList list;
    for (const _PPL& entry : entries) {
        list << Entry(entry);
    }
    return list;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file with st_mode 0100600 gives 0600. A path that cannot be examined gives -1, which
// equals no expected mode.
int ModeOf(const QString& path) {
    // The word struct is required, because the function stat has the same name and hides the type.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 07777);
}

// 64 hexadecimal digits are 32 bytes. Upper-case digits are refused, so this also checks that a
// key was brought to lower case.
bool IsLowerHexKey(const std::string& key) {
    if (key.size() != 64) {
        return false;
    }
    for (const char ch : key) {
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Qt Test runs the private slots as tests and calls a test once for each row of its _data slot,
// with init() before and cleanup() after each row. The tests share two things that outlive a row:
// the settings object behind AppSettings() and the environment variable VESMAR_CONFIG. Both are
// therefore set up again for each row.
class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filePath_data();
    void filePath();
    void defaultsWhenFileMissing();
    void unreadableFileGivesDefaults();
    void storedLanguageIsTold_data();
    void storedLanguageIsTold();
    void damagedFileGivesDefaults_data();
    void damagedFileGivesDefaults();
    void numberValues_data();
    void numberValues();
    void textValues_data();
    void textValues();
    void roundTripOfEveryValue();
    void saveSettingWritesOneValue();
    void saveKeepsOtherGroups();
    void pipelineList_data();
    void pipelineList();
    void pipelineEntry_data();
    void pipelineEntry();
    void passwordKeyCreatedOnce();
    void passwordKeyStoredForms_data();
    void passwordKeyStoredForms();
    void passwordKeyNotStorable();
    void passwordKeyThroughHook();
    void fileModeAfterWriting_data();
    void fileModeAfterWriting();

private:
    // Writes `bytes` as the settings file.
    void WriteStore(const QByteArray& bytes);
    // Points the store at a copy of the current file, so that what is read
    // next comes from the bytes on disk and not from a cache of this process.
    void UseCopyOfStore();

    // Owns the folder with the settings file and its copies; destroying the object deletes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Where the test expects the settings file. A test that changes it has to set VESMAR_CONFIG to
    // the same path, or its direct file checks look at another file than the store uses.
    QString m_path;
    // Counts on through the whole run. QFile::copy refuses to overwrite, so a second copy within
    // one test needs a new name.
    int m_copies = 0;
};

void SettingsStoreTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The folder of the file does not exist yet: the store has to make it.
    m_path = m_dir->filePath(QStringLiteral("config/vesmar.ini"));
    // The variable has to be set before the first call into the store, because SettingsFilePath()
    // follows it; otherwise a test would work on the settings of the user who runs it.
    qputenv("VESMAR_CONFIG", QFile::encodeName(m_path));
    AppSettings() = Settings{};
}

// Runs after a failed test too, which is why the shared state is restored here and not at the end
// of each test.
void SettingsStoreTest::cleanup() {
    // An empty creator replaces one that was set during the test, so that it does not carry over
    // into the next.
    SetPasswordKeyCreator({});
    AppSettings() = Settings{};
    qunsetenv("VESMAR_CONFIG");
    m_dir.reset();
}

// A failed check in this helper leaves only the helper; the calling test is marked as failed but
// goes on. mkpath leaves an existing folder and its mode alone, which fileModeAfterWriting relies
// on.
void SettingsStoreTest::WriteStore(const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    // The destructor closes the file and flushes its buffer, so the bytes are on disk once the
    // function has returned.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void SettingsStoreTest::UseCopyOfStore() {
    // The first copy in a test is "copy1.ini", placed directly in the temporary folder and not in
    // "config". From here on the store also writes to the copy, and the earlier file stays as it
    // was.
    const QString copy = m_dir->filePath(QStringLiteral("copy%1.ini").arg(++m_copies));
    QVERIFY(QFile::copy(SettingsFilePath(), copy));
    m_path = copy;
    qputenv("VESMAR_CONFIG", QFile::encodeName(copy));
}

void SettingsStoreTest::filePath_data() {
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    // Stands for a variable that is absent, as opposed to one that is set but empty; the rows
    // expect both to be passed over in the same way.
    const QString unset = QStringLiteral("<unset>");
    // VESMAR_CONFIG names the file itself, while XDG_CONFIG_HOME and HOME name folders below which
    // "vesmar/vesmar.ini" or ".config/vesmar/vesmar.ini" is added.
    QTest::newRow("VESMAR_CONFIG wins") << "/srv/v/settings.ini"
                                        << "/cfg"
                                        << "/home/u"
                                        << "/srv/v/settings.ini";
    QTest::newRow("XDG_CONFIG_HOME") << unset << "/cfg"
                                     << "/home/u"
                                     << "/cfg/vesmar/vesmar.ini";
    QTest::newRow("empty VESMAR_CONFIG") << ""
                                         << "/cfg"
                                         << "/home/u"
                                         << "/cfg/vesmar/vesmar.ini";
    QTest::newRow("home") << unset << unset << "/home/u"
                          << "/home/u/.config/vesmar/vesmar.ini";
    QTest::newRow("empty XDG_CONFIG_HOME") << unset << ""
                                           << "/home/u"
                                           << "/home/u/.config/vesmar/vesmar.ini";
    // A relative folder would depend on the working directory, so it is ignored and HOME decides,
    // as if the variable were not set.
    QTest::newRow("relative XDG_CONFIG_HOME") << unset << "cfg"
                                              << "/home/u"
                                              << "/home/u/.config/vesmar/vesmar.ini";
}

void SettingsStoreTest::filePath() {
    QFETCH(QString, config);
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    // qgetenv returns an empty array both for an absent and for an empty variable, so a separate
    // flag is needed to restore the right one of the two.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const auto set = [](const char* name, const QString& value) {
        if (value == QLatin1String("<unset>")) {
            qunsetenv(name);
        } else {
            qputenv(name, QFile::encodeName(value));
        }
    };
    set("VESMAR_CONFIG", config);
    set("XDG_CONFIG_HOME", xdg);
    set("HOME", home);
    // The path is only stored here and compared after XDG_CONFIG_HOME and HOME have been put back.
    // A failing QCOMPARE returns at once and would otherwise leave the changed variables to the
    // following tests. VESMAR_CONFIG needs no restoring, since cleanup() removes it.
    const QString path = SettingsFilePath();
    if (hadXdg) {
        qputenv("XDG_CONFIG_HOME", savedXdg);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
    qputenv("HOME", savedHome);
    QCOMPARE(path, expected);
}

void SettingsStoreTest::defaultsWhenFileMissing() {
    // These values differ from the defaults, so the checks below fail if LoadSettings() leaves old
    // values in memory when it finds no file.
    AppSettings().LangID = "RUS";
    AppSettings().ShowErr = 0;
    AppSettings().DirPpl = "/left/over/";
    AppSettings().Pipelines.push_back(_PPL{0, 1, "x.ppl", "x"});
    AppSettings().PasswordKey = std::string(64, 'a');

    const SettingsFileState state = LoadSettings();
    QCOMPARE(int(state.State), int(SettingsFileState::kMissing));
    QCOMPARE(state.Path, m_path);
    // Named is expected to be set here, where the path comes from VESMAR_CONFIG.
    QVERIFY(state.Named);
    QVERIFY(!state.LanguageStored);

    const Settings& settings = AppSettings();
    QCOMPARE(NonDefaults(settings), QStringList());
    QCOMPARE(settings.LangID, std::string("ENG"));
    QCOMPARE(settings.ShowErr, 1);
    QCOMPARE(settings.DefType, 1);
    // The pipelines and the password key are outside NonDefaults(), so the left-over ones are
    // checked here.
    QVERIFY(settings.Pipelines.empty());
    QVERIFY(settings.PasswordKey.empty());
    // Loading only reads: neither the file nor its folder appear.
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(!QFileInfo::exists(QFileInfo(m_path).absolutePath()));
}

// A folder where the file should be: it cannot be read, even by the
// superuser; the defaults apply and the caller hears why.
void SettingsStoreTest::unreadableFileGivesDefaults() {
    QVERIFY(QDir().mkpath(m_path));
    // The default is 1, so a load that gives up on the file without resetting the settings is
    // noticed.
    AppSettings().ShowErr = 0;
    const SettingsFileState state = LoadSettings();
    QCOMPARE(int(state.State), int(SettingsFileState::kUnreadable));
    QVERIFY(!state.Reason.isEmpty());
    QCOMPARE(NonDefaults(AppSettings()), QStringList());
}

void SettingsStoreTest::storedLanguageIsTold_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("stored");
    QTest::newRow("English") << Ini({"Config\\options\\LangID=ENU"}) << true;
    // A key without text still counts as a stored language; textValues expects the empty text in
    // this case, not "ENG".
    QTest::newRow("empty") << Ini({"Config\\options\\LangID="}) << true;
    QTest::newRow("none") << Ini({"Config\\options\\ShowErr=0"}) << false;
    // 256 characters are one more than the limit of 255. Such a value counts as absent, so the
    // language is reported as not stored although its key is in the file.
    QTest::newRow("too long") << Ini({"Config\\options\\LangID=" + QByteArray(256, 'R')}) << false;
}

void SettingsStoreTest::storedLanguageIsTold() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, stored);
    WriteStore(bytes);
    const SettingsFileState state = LoadSettings();
    QCOMPARE(int(state.State), int(SettingsFileState::kRead));
    QCOMPARE(state.LanguageStored, stored);
}

void SettingsStoreTest::damagedFileGivesDefaults_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The first line that is no INI line; 0 for a file whose lines are all
    // INI lines (its values are what cannot be read).
    QTest::addColumn<int>("damagedLine");
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    // With 256 equally likely values, 8192 bytes hold about 32 zero bytes on average. The line of
    // the first one depends on the line breaks before it, so the row gives -1: damaged, with the
    // line left unchecked.
    QByteArray noise(8192, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random.bounded(256));
    }
    // Damaged: it holds zero bytes, wherever the first one falls.
    QTest::newRow("random bytes") << noise << -1;
    QTest::newRow("zero bytes") << QByteArray(4096, '\0') << 1;
    QTest::newRow("broken sections")
        << QByteArray("[[[\n]]]=\n[Software\n=0\n[=]\nShowErr\n") << 1;
    QTest::newRow("key without value after good lines")
        << QByteArray("[Software]\n; note\nVesmar\\3.3\\Config\\options\\ShowErr=1\nShowErr\n")
        << 4;
    QTest::newRow("only separators") << QByteArray(2000, '=') << 1;
    // Each line has a key and a value, so the file counts as read. What fails is the decoding of
    // the values, and each option then falls back to its default on its own.
    QTest::newRow("broken variants") << Ini({"Config\\options\\LangID=@Variant(\\x1\\x2\\x3)",
                                             "Config\\options\\ShowErr=@Variant(\\0\\0\\0\\xff)",
                                             "Config\\pipeline\\Count=@ByteArray(\\xff)"})
                                     << 0;
    // The byte \xff does not occur in UTF-8, and \xc3 needs a continuation byte, which \x28 is
    // not. The language is expected to be "ENG" and DefType 1, as if neither were stored.
    QTest::newRow("invalid UTF-8") << Ini({"Config\\options\\LangID=" + QByteArray(300, '\xff'),
                                           "Config\\options\\DefType=\xc3\x28"})
                                   << 0;
}

void SettingsStoreTest::damagedFileGivesDefaults() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, damagedLine);
    WriteStore(bytes);
    const SettingsFileState state = LoadSettings();
    // For a damaged file Reason holds nothing but the line number in decimal, such as "4"; a
    // negative damagedLine skips that comparison.
    if (damagedLine == 0) {
        QCOMPARE(int(state.State), int(SettingsFileState::kRead));
    } else {
        QCOMPARE(int(state.State), int(SettingsFileState::kDamaged));
        if (damagedLine > 0)
            QCOMPARE(state.Reason, QString::number(damagedLine));
    }
    QCOMPARE(state.Path, m_path);
    QCOMPARE(NonDefaults(AppSettings()), QStringList());
    QVERIFY(AppSettings().Pipelines.empty());
    QVERIFY(AppSettings().PasswordKey.empty());
}

void SettingsStoreTest::numberValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");
    // The default of ShowErr is 1, so the 0 can only come from the file.
    QTest::newRow("zero") << "ShowErr" << QByteArray("0") << 0;
    QTest::newRow("plain number") << "WriteOpr" << QByteArray("7") << 7;
    QTest::newRow("negative") << "ExcTime" << QByteArray("-15") << -15;
    QTest::newRow("largest 32-bit") << "IntTime" << QByteArray("2147483647") << 2147483647;
    // 2147483648 is one more than the largest int. It must give the default 0 and not wrap round
    // to a negative number.
    QTest::newRow("beyond 32 bits") << "IntTime" << QByteArray("2147483648") << 0;
    // QString::toInt() returns 0 for text that is no number, so an expected 1 shows that the
    // default is used and not the result of the failed conversion.
    QTest::newRow("letters") << "ShowErr" << QByteArray("abc") << 1;
    QTest::newRow("empty") << "DefType" << QByteArray("") << 1;
    QTest::newRow("fraction") << "WriteMsg" << QByteArray("1.5") << 0;
    QTest::newRow("boolean word") << "ShowErr" << QByteArray("true") << 1;
    QTest::newRow("hexadecimal") << "Depart" << QByteArray("0x1") << 0;
    // QSettings reads an unquoted comma as a list separator, so the value arrives as a list of two
    // texts and not as a number.
    QTest::newRow("list") << "SplashW" << QByteArray("1,2") << 0;
    // The quotes belong to the INI syntax and are gone before the number is read.
    QTest::newRow("quoted number") << "TraceSel" << QByteArray("\"1\"") << 1;
}

void SettingsStoreTest::numberValues() {
    QFETCH(QString, name);
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    const ExpectedOption* option = FindOption(name);
    // A misspelt name, or a text option in a number row, fails here before a null pointer is
    // dereferenced.
    QVERIFY(option != nullptr && option->Number != nullptr);
    WriteStore(Ini({"Config\\options\\" + name.toLatin1() + "=" + stored}));
    LoadSettings();
    QCOMPARE(AppSettings().*option->Number, expected);
}

void SettingsStoreTest::textValues_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    // The limit counts characters, not bytes. This letter takes two bytes in UTF-8, so 255 of them
    // are 510 bytes and must still be kept, while 256 are refused.
    const QString cyrillic255(255, QChar(0x0436));
    QTest::newRow("255 characters kept") << "DirPpl" << QByteArray(255, 'a') << QString(255, 'a');
    // A text over the limit is not cut to 255 characters but treated as absent, so the option gets
    // its default: empty here, "ENG" for the language in the next row.
    QTest::newRow("256 characters absent") << "DirPpl" << QByteArray(256, 'a') << "";
    QTest::newRow("256 characters give the default language")
        << "LangID" << QByteArray(256, 'R') << "ENG";
    QTest::newRow("255 characters of language")
        << "LangID" << QByteArray(255, 'R') << QString(255, 'R');
    QTest::newRow("255 two-byte characters kept")
        << "FileLog" << cyrillic255.toUtf8() << cyrillic255;
    QTest::newRow("256 two-byte characters absent")
        << "FileLog" << (cyrillic255 + QChar(0x0436)).toUtf8() << "";
    QTest::newRow("code page too long") << "OemCodePage" << QByteArray(256, '8') << "CP866";
    QTest::newRow("code page") << "AnsiCodePage" << QByteArray("KOI8-R") << "KOI8-R";
    // QSettings splits this value into a list of three; the store has to join the parts with
    // commas again to give the text as written.
    QTest::newRow("unquoted commas") << "DirPut" << QByteArray("a,b,c") << "a,b,c";
    // Quotes keep the outer spaces, which belong to the value, and the comma.
    QTest::newRow("quoted with spaces") << "NameArc" << QByteArray("\" arc, x \"") << " arc, x ";
    QTest::newRow("escaped backslashes")
        << "DirLog" << QByteArray("C:\\\\Logs\\\\") << "C:\\Logs\\";
    // An empty value replaces the default; only an absent or refused one brings "ENG" back.
    QTest::newRow("empty text over a default") << "LangID" << QByteArray("") << "";
}

void SettingsStoreTest::textValues() {
    QFETCH(QString, name);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    const ExpectedOption* option = FindOption(name);
    QVERIFY(option != nullptr && option->Text != nullptr);
    WriteStore(Ini({"Config\\options\\" + name.toLatin1() + "=" + stored}));
    LoadSettings();
    QCOMPARE(QString::fromStdString(AppSettings().*option->Text), expected);
}

void SettingsStoreTest::roundTripOfEveryValue() {
    // Mostly texts with a special meaning in an INI file: commas make lists, a leading "@"
    // introduces an encoded value, outer spaces are lost without quotes, and quotes, backslashes
    // and line breaks need escaping. "123" has to stay a text, and the 255 letters are exactly at
    // the length limit.
    const QStringList texts = {
        QStringLiteral("/srv/vesmar/ppl/"),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("a,b, c"),
        QStringLiteral("C:\\Vesmar\\Log\\"),
        QStringLiteral("@at start"),
        QStringLiteral("quote \" and ; and = and #"),
        QStringLiteral("Профили данных"),
        QStringLiteral("123"),
        QString(255, QChar(0x0416)),
        QStringLiteral("tab\tand\nline"),
        QStringLiteral("ENU"),
    };
    Settings& settings = AppSettings();
    Settings expected;
    int textNumber = 0;
    // Starts above the defaults 0 and 1, so that no option can pass by falling back to its
    // default.
    int number = 2;
    for (const ExpectedOption& option : Options()) {
        if (option.Text != nullptr) {
            // The table has 16 text options for 11 texts, so each text is used at least once and
            // the first five twice.
            expected.*option.Text = texts.at(textNumber++ % texts.size()).toStdString();
        } else {
            // Distinct from every default and from each other; one negative.
            expected.*option.Number = option.Name == std::string("ExcTime") ? -40 : number++;
        }
    }
    for (const ExpectedOption& option : Options()) {
        if (option.Text != nullptr) {
            settings.*option.Text = expected.*option.Text;
        } else {
            settings.*option.Number = expected.*option.Number;
        }
    }

    SaveSettings();

    // Numbers are stored as decimal integers, texts as strings.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    for (const ExpectedOption& option : Options()) {
        if (option.Number != nullptr) {
            // The backslash in front and the line break at the end fix both ends of the match:
            // without the line break, "UseImp=2" would also be found in "UseImp=20".
            const QByteArray line = QByteArray("\\Config\\options\\") + option.Name + "=" +
                                    QByteArray::number(expected.*option.Number) + "\n";
            QVERIFY2(content.contains(line), option.Name);
        }
    }

    UseCopyOfStore();
    // `settings` refers to the shared object, so this wipes what SaveSettings() was given, and
    // LoadSettings() fills the same object from the copy.
    settings = Settings{};
    LoadSettings();
    for (const ExpectedOption& option : Options()) {
        if (option.Text != nullptr) {
            QCOMPARE(QString::fromStdString(settings.*option.Text),
                     QString::fromStdString(expected.*option.Text));
        } else {
            QCOMPARE(settings.*option.Number, expected.*option.Number);
        }
    }
}

void SettingsStoreTest::saveSettingWritesOneValue() {
    WriteStore(Ini({"Config\\options\\SplashW=1", "Config\\options\\ShowErr=1",
                    "Config\\options\\LangID=RUS"}));
    LoadSettings();
    QCOMPARE(AppSettings().SplashW, 1);
    // In memory only: as after "-v" and a language change.
    AppSettings().SplashW = 0;
    AppSettings().ShowErr = 0;
    AppSettings().LangID = "ENU";

    // An unknown name is expected to leave the stored values as they are.
    SaveSetting("Unknown");
    SaveSetting("SplashW");

    UseCopyOfStore();
    // Overwrites the values changed in memory, so the checks see what the file holds: SplashW has
    // its new 0, while ShowErr and LangID still have the 1 and "RUS" from the start.
    LoadSettings();
    QCOMPARE(AppSettings().SplashW, 0);
    QCOMPARE(AppSettings().ShowErr, 1);
    QCOMPARE(AppSettings().LangID, std::string("RUS"));
    // Checked on the copy, to which QFile::copy carried over the permissions of the saved file.
    QCOMPARE(ModeOf(m_path), 0600);
}

void SettingsStoreTest::saveKeepsOtherGroups() {
    const std::string key(64, 'c');
    WriteStore(
        Ini({"Config\\pipeline\\Count=2", "Config\\pipeline\\PPL0=\"1,imp.ppl,Import, daily\"",
             "Config\\pipeline\\PPL1=\"2,exp.ppl,Export\"",
             "Config\\security\\PasswordKey=" + QByteArray::fromStdString(key),
             "Settings\\FrameX=120"}));
    LoadSettings();
    // Shows afterwards that the save took place, so the unchanged groups are not just the result
    // of nothing having been written.
    AppSettings().DirPpl = "/srv/ppl/";
    SaveSettings();

    UseCopyOfStore();
    AppSettings() = Settings{};
    LoadSettings();
    QCOMPARE(AppSettings().DirPpl, std::string("/srv/ppl/"));
    QCOMPARE(Entries(AppSettings().Pipelines),
             QStringList({"0|1|imp.ppl|Import, daily", "1|2|exp.ppl|Export"}));
    QCOMPARE(AppSettings().PasswordKey, key);
    // FrameX has no row in Options(), so it is read with a plain QSettings. Saving has to leave
    // values alone that the table does not cover.
    QSettings raw(m_path, QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("Software/Vesmar/3.3/Settings/FrameX")).toInt(), 120);
}

void SettingsStoreTest::pipelineList_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QStringList>("expected");
    const QByteArray p0 = "Config\\pipeline\\PPL0=\"0,copy.ppl,Copy\"";
    const QByteArray p1 = "Config\\pipeline\\PPL1=\"1,imp.ppl,Import\"";
    const QByteArray p2 = "Config\\pipeline\\PPL2=\"2,exp.ppl,Export\"";
    const QByteArray p3 = "Config\\pipeline\\PPL3=\"1,more.ppl,More\"";
    const QString e0 = "0|0|copy.ppl|Copy", e1 = "1|1|imp.ppl|Import", e2 = "2|2|exp.ppl|Export";
    const auto count = [](const char* n) { return QByteArray("Config\\pipeline\\Count=") + n; };

    QTest::newRow("three entries")
        << QList<QByteArray>{count("3"), p0, p1, p2} << QStringList{e0, e1, e2};
    QTest::newRow("name with commas")
        << QList<QByteArray>{count("1"), "Config\\pipeline\\PPL0=\"1,imp.ppl,Import, daily, all\""}
        << QStringList{"0|1|imp.ppl|Import, daily, all"};
    QTest::newRow("unquoted commas")
        << QList<QByteArray>{count("1"), "Config\\pipeline\\PPL0=1,imp.ppl,Import,daily"}
        << QStringList{"0|1|imp.ppl|Import,daily"};
    // Count is the upper bound: with 2, PPL0 and PPL1 are read, and PPL2 and PPL3 are ignored
    // although they are in the file.
    QTest::newRow("count smaller than the values")
        << QList<QByteArray>{count("2"), p0, p1, p2, p3} << QStringList{e0, e1};
    // A gap is filled with an empty entry of type 0, so that the entry after it keeps the number
    // from its key.
    QTest::newRow("absent value below count")
        << QList<QByteArray>{count("3"), p0, p2} << QStringList{e0, "1|0||", e2};
    // Numbers missing after the last stored entry are not filled up: a count of 5 with two values
    // gives two entries.
    QTest::newRow("absent values at the end")
        << QList<QByteArray>{count("5"), p0, p1} << QStringList{e0, e1};
    QTest::newRow("count zero") << QList<QByteArray>{count("0"), p0, p1} << QStringList{};
    QTest::newRow("count absent") << QList<QByteArray>{p0, p1} << QStringList{};
    QTest::newRow("count not a number") << QList<QByteArray>{count("many"), p0} << QStringList{};
    QTest::newRow("count negative") << QList<QByteArray>{count("-2"), p0} << QStringList{};
    QTest::newRow("count beyond 32 bits")
        << QList<QByteArray>{count("99999999999"), p0} << QStringList{};
    // The length of the list has to follow the stored values; filling it up to Count would take
    // more than two thousand million entries.
    QTest::newRow("huge count") << QList<QByteArray>{count("2147483647"), p0, p1}
                                << QStringList{e0, e1};
    // The number is below Count, but reaching it would mean filling nearly two thousand million
    // gaps, so the entry is expected to be dropped.
    QTest::newRow("far-off number in a huge count")
        << QList<QByteArray>{count("2147483647"), p0,
                             "Config\\pipeline\\PPL2000000000=\"1,x.ppl,X\""}
        << QStringList{e0};
    // "PPL02" is a different key from "PPL2" and is not read as entry 2. That leaves nothing after
    // entry 0, so no gap is filled either.
    QTest::newRow("number with leading zero is no entry")
        << QList<QByteArray>{count("3"), p0, "Config\\pipeline\\PPL02=\"2,x.ppl,X\""}
        << QStringList{e0};
    // A key with an empty value is present, so it gives an empty entry, unlike a missing key at
    // the end of the list.
    QTest::newRow("empty value") << QList<QByteArray>{count("1"), "Config\\pipeline\\PPL0="}
                                 << QStringList{"0|0||"};
}

void SettingsStoreTest::pipelineList() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QStringList, expected);
    WriteStore(Ini(lines));
    // Has to be gone after loading, which shows that the list is replaced and not extended.
    AppSettings().Pipelines.push_back(_PPL{7, 1, "stale.ppl", "Stale"});
    LoadSettings();
    QCOMPARE(Entries(AppSettings().Pipelines), expected);

    // Refreshing the list reads the same.
    AppSettings().Pipelines.clear();
    // The list was emptied just before, so the entries compared next can only come from this call.
    LoadPipelines();
    QCOMPARE(Entries(AppSettings().Pipelines), expected);
}

void SettingsStoreTest::pipelineEntry_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("three parts") << "1,imp.ppl,Import"
                                 << "4|1|imp.ppl|Import";
    QTest::newRow("commas in the name") << "2,exp.ppl,Export, weekly, all"
                                        << "4|2|exp.ppl|Export, weekly, all";
    // The text is split at the first two commas only, and what follows is the name, commas
    // included: type 0, file "a.ppl", name ",,".
    QTest::newRow("only commas after the file") << "0,a.ppl,,,"
                                                << "4|0|a.ppl|,,";
    QTest::newRow("empty name") << "2,b.ppl,"
                                << "4|2|b.ppl|";
    QTest::newRow("no name") << "1,only.ppl"
                             << "4|1|only.ppl|";
    QTest::newRow("type only") << "2"
                               << "4|2||";
    QTest::newRow("type with spaces") << " 1 ,c.ppl,C"
                                      << "4|1|c.ppl|C";
    // A type that cannot be read becomes 0, while the file and the name are still taken.
    QTest::newRow("type not a number") << "x,d.ppl,D"
                                       << "4|0|d.ppl|D";
    QTest::newRow("empty") << ""
                           << "4|0||";
    QTest::newRow("cyrillic") << "1,импорт.ppl,Импорт, ежедневно"
                              << "4|1|импорт.ppl|Импорт, ежедневно";
}

void SettingsStoreTest::pipelineEntry() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The 4 is the entry's index. It comes from the caller and not from the text, so it leads each
    // expected result.
    QCOMPARE(Entry(ParsePipelineEntry(4, text)), expected);
}

void SettingsStoreTest::passwordKeyCreatedOnce() {
    std::string first;
    QVERIFY(EnsurePasswordKey(first));
    QVERIFY(IsLowerHexKey(first));
    QCOMPARE(AppSettings().PasswordKey, first);
    QCOMPARE(ModeOf(m_path), 0600);
    QCOMPARE(ModeOf(QFileInfo(m_path).absolutePath()), 0700);

    std::string again;
    // A second call has to return the existing key; a new one would make passwords protected with
    // the first unreadable.
    QVERIFY(EnsurePasswordKey(again));
    QCOMPARE(again, first);

    // A later start finds it in the file and does not make another.
    UseCopyOfStore();
    AppSettings() = Settings{};
    LoadSettings();
    QCOMPARE(AppSettings().PasswordKey, first);
    // Removes the key from memory while the file still has it. EnsurePasswordKey() has to look in
    // the file before it makes a key, or it would replace the stored one.
    AppSettings().PasswordKey.clear();
    QVERIFY(EnsurePasswordKey(again));
    QCOMPARE(again, first);

    // Saving the settings keeps it.
    SaveSettings();
    UseCopyOfStore();
    AppSettings() = Settings{};
    LoadSettings();
    QCOMPARE(AppSettings().PasswordKey, first);

    // Another installation gets a key of its own.
    qputenv("VESMAR_CONFIG",
            QFile::encodeName(m_dir->filePath(QStringLiteral("other/vesmar.ini"))));
    // The key of the first store is still in memory and has to go before the second store is asked
    // for its own.
    AppSettings() = Settings{};
    std::string other;
    QVERIFY(EnsurePasswordKey(other));
    QVERIFY(IsLowerHexKey(other));
    QVERIFY(other != first);
}

void SettingsStoreTest::passwordKeyStoredForms_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("valid");
    const QByteArray key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    QTest::newRow("lower-case hex") << key << true;
    QTest::newRow("upper-case hex") << key.toUpper() << true;
    QTest::newRow("one digit short") << key.left(63) << false;
    QTest::newRow("one digit more") << key + "0" << false;
    // Replacing one letter by another keeps the length at 64, so this row fails on the digits
    // alone.
    QTest::newRow("not hex") << QByteArray(key).replace('a', 'g') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void SettingsStoreTest::passwordKeyStoredForms() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, valid);
    WriteStore(Ini({"Config\\security\\PasswordKey=" + stored}));
    LoadSettings();
    // A valid key is taken in lower case whatever its case in the file. An invalid one is dropped
    // on loading, and EnsurePasswordKey() below then has to supply a new one.
    const std::string expected = valid ? stored.toLower().toStdString() : std::string();
    QCOMPARE(AppSettings().PasswordKey, expected);

    std::string key;
    QVERIFY(EnsurePasswordKey(key));
    QVERIFY(IsLowerHexKey(key));
    if (valid) {
        QCOMPARE(key, expected);
    } else {
        QVERIFY(key != stored.toStdString());
    }
}

void SettingsStoreTest::passwordKeyNotStorable() {
    // The folder of the settings file cannot exist: a file has its name.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The path leads through a regular file, so creating the folder fails for the superuser too,
    // which a folder without write permission would not ensure.
    m_path = blocker + QStringLiteral("/vesmar.ini");
    qputenv("VESMAR_CONFIG", QFile::encodeName(m_path));

    // Starts with a text so that the check below shows the output being cleared on failure.
    std::string key = "left over";
    QVERIFY(!EnsurePasswordKey(key));
    QVERIFY(key.empty());
    // A key that could not be stored must not stay in memory either: passwords protected with it
    // could not be read after the next start.
    QVERIFY(AppSettings().PasswordKey.empty());

    // Saving has nowhere to write here; it has to return without replacing the file that is in the
    // way.
    SaveSettings();
    QVERIFY(QFileInfo(blocker).isFile());
    LoadSettings();
    QCOMPARE(NonDefaults(AppSettings()), QStringList());
}

void SettingsStoreTest::passwordKeyThroughHook() {
    // Connects the password functions with the store: the test passes no key to
    // ProtectConnectString(), and yet one is in AppSettings() afterwards.
    InstallSettingsHooks();
    const std::string plain = "DSN=orders;UID=clerk;PWD=s3cret";
    std::string stored;
    std::string error;
    QVERIFY2(ProtectConnectString(plain, stored, error), error.c_str());
    QVERIFY(stored.find("s3cret") == std::string::npos);
    QVERIFY(IsLowerHexKey(AppSettings().PasswordKey));
    const std::string key = AppSettings().PasswordKey;

    // The key went to the store, so a new start can read the password back.
    UseCopyOfStore();
    // Forgets the key, so that RevealConnectString() below depends on the one loaded from the
    // file.
    AppSettings() = Settings{};
    LoadSettings();
    QCOMPARE(AppSettings().PasswordKey, key);
    std::string revealed;
    QVERIFY(RevealConnectString(stored, revealed));
    QCOMPARE(revealed, plain);
}

void SettingsStoreTest::fileModeAfterWriting_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("fileMode");    // -1: no file before
    QTest::addColumn<int>("folderMode");  // -1: no folder before
    const QStringList actions = {"SaveSettings", "SaveSetting", "EnsurePasswordKey"};
    // Three actions with five starting states give 15 rows, so each way of writing is checked
    // against the same modes.
    for (const QString& action : actions) {
        const QByteArray name = action.toLatin1();
        QTest::newRow(name + ", new folder") << action << -1 << -1;
        QTest::newRow(name + ", new file") << action << -1 << 0755;
        QTest::newRow(name + ", file 0644") << action << 0644 << 0755;
        QTest::newRow(name + ", file 0666") << action << 0666 << 0750;
        QTest::newRow(name + ", file 0600") << action << 0600 << 0700;
    }
}

void SettingsStoreTest::fileModeAfterWriting() {
    QFETCH(QString, action);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (folderMode >= 0) {
        QVERIFY(QDir().mkpath(folder));
        // The mode is set with chmod because the one mkpath gives depends on the umask. It has to
        // happen before WriteStore(), which would otherwise create the folder itself.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), folderMode) == 0);
    }
    if (fileMode >= 0) {
        // Pipeline entries are something none of the three actions sets here, so finding them
        // again shows that the old contents were kept.
        WriteStore(
            Ini({"Config\\pipeline\\Count=1", "Config\\pipeline\\PPL0=\"1,imp.ppl,Import\""}));
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), fileMode) == 0);
    }
    // Differs from the default 0, so that the two saving actions have a changed value to write.
    AppSettings().SplashW = 1;

    if (action == QLatin1String("SaveSettings")) {
        SaveSettings();
    } else if (action == QLatin1String("SaveSetting")) {
        SaveSetting("SplashW");
    } else {
        std::string key;
        QVERIFY(EnsurePasswordKey(key));
    }

    QVERIFY(QFileInfo(m_path).isFile());
    QCOMPARE(ModeOf(m_path), 0600);
    // A folder the store made is the owner's only; an existing one is left.
    QCOMPARE(ModeOf(folder), folderMode >= 0 ? folderMode : 0700);
    if (fileMode >= 0) {
        // What was in the file before stays.
        UseCopyOfStore();
        LoadSettings();
        QCOMPARE(Entries(AppSettings().Pipelines), QStringList{"0|1|imp.ppl|Import"});
    }
}

// Creates a QCoreApplication and no GUI, so the tests run without a display. The moc file has to
// be included below because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
