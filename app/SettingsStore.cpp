#include "app/SettingsStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/pipeline/Password.h"

namespace vesmar {
namespace {

// One stored option: its value name and the member of the record it fills;
// exactly one of the two member pointers is set.
struct Option {
    const char* Name;
    std::string Settings::*Text;
    int Settings::*Number;
};

constexpr Option TextOption(const char* name, std::string Settings::*member) {
    return {name, member, nullptr};
}

constexpr Option NumberOption(const char* name, int Settings::*member) {
    return {name, nullptr, member};
}

// The options in the order in which they are loaded and saved. The defaults
// are the initial values of the record's members.
constexpr Option kOptions[] = {
    TextOption("DirPpl", &Settings::DirPpl),
    TextOption("DirLog", &Settings::DirLog),
    TextOption("DirMsg", &Settings::DirMsg),
    TextOption("FileLog", &Settings::FileLog),
    TextOption("FileMsg", &Settings::FileMsg),
    TextOption("PplImp", &Settings::PplImp),
    TextOption("PplExp", &Settings::PplExp),
    NumberOption("UseImp", &Settings::UseImp),
    NumberOption("UseExp", &Settings::UseExp),
    TextOption("LangID", &Settings::LangID),
    NumberOption("SplashW", &Settings::SplashW),
    NumberOption("Minimize", &Settings::Minimize),
    NumberOption("SysTray", &Settings::SysTray),
    NumberOption("SavePos", &Settings::SavePos),
    NumberOption("SaveMDI", &Settings::SaveMDI),
    NumberOption("MaxiMDI", &Settings::MaxiMDI),
    NumberOption("DefType", &Settings::DefType),
    NumberOption("AutoExc", &Settings::AutoExc),
    NumberOption("DelFile", &Settings::DelFile),
    NumberOption("WriteOpr", &Settings::WriteOpr),
    NumberOption("WriteMsg", &Settings::WriteMsg),
    NumberOption("ShowErr", &Settings::ShowErr),
    NumberOption("TraceOpr", &Settings::TraceOpr),
    NumberOption("TraceCmd", &Settings::TraceCmd),
    NumberOption("TraceSel", &Settings::TraceSel),
    NumberOption("Depart", &Settings::Depart),
    NumberOption("ExcTime", &Settings::ExcTime),
    NumberOption("IntTime", &Settings::IntTime),
    TextOption("FileImp", &Settings::FileImp),
    TextOption("FileExp", &Settings::FileExp),
    TextOption("FileEmp", &Settings::FileEmp),
    TextOption("DirPut", &Settings::DirPut),
    TextOption("DirGet", &Settings::DirGet),
    TextOption("NameArc", &Settings::NameArc),
    // The code pages of the text conversion live beside the options.
    TextOption("OemCodePage", &Settings::OemCodePage),
    TextOption("AnsiCodePage", &Settings::AnsiCodePage),
    // The guard on FULL deletions, which the command line can override.
    NumberOption("DeleteLimit", &Settings::DeleteLimit),
    // Batch mode, which the command line can override.
    NumberOption("BatchRows", &Settings::BatchRows),
};

// More registered pipelines than any list window can show; a stored list
// never grows beyond this.
constexpr int kMaxPipelineEntries = 100000;

constexpr char kPasswordKeyName[] = "PasswordKey";
constexpr std::size_t kPasswordKeyBytes = 32;
constexpr std::size_t kPasswordKeyDigits = 2 * kPasswordKeyBytes;

QString GroupKey(const char* group, const QString& name) {
    return QString::fromLatin1(group) + QLatin1Char('/') + name;
}

// The text of a stored value. An INI line with unquoted commas reads as a
// list; its parts are joined again. False when the value is absent or holds
// something that is not text.
bool ReadValueText(const QVariant& value, QString& text) {
    if (!value.isValid()) {
        return false;
    }
    if (value.typeId() == QMetaType::QStringList) {
        text = value.toStringList().join(QLatin1Char(','));
        return true;
    }
    if (!value.canConvert<QString>()) {
        return false;
    }
    text = value.toString();
    return true;
}

// A text option: absent, not text or longer than the limit counts as absent.
bool ReadText(const QVariant& value, std::string& out) {
    QString text;
    if (!ReadValueText(value, text)) {
        return false;
    }
    if (text.toUcs4().size() > kMaxSettingText) {
        return false;
    }
    out = text.toStdString();
    return true;
}

// A 32-bit number written in decimal; anything else counts as absent.
bool ReadNumber(const QVariant& value, int& out) {
    if (!value.isValid() || value.typeId() == QMetaType::QStringList) {
        return false;
    }
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

void ReadOption(QSettings& store, const Option& option, Settings& settings,
                const Settings& defaults) {
    const QVariant value = store.value(QString::fromLatin1(option.Name));
    if (option.Text != nullptr) {
        std::string text;
        settings.*option.Text = ReadText(value, text) ? text : defaults.*option.Text;
    } else {
        int number = 0;
        settings.*option.Number = ReadNumber(value, number) ? number : defaults.*option.Number;
    }
}

void WriteOption(QSettings& store, const Option& option, const Settings& settings) {
    const QString name = QString::fromLatin1(option.Name);
    if (option.Text != nullptr) {
        store.setValue(name, QString::fromStdString(settings.*option.Text));
    } else {
        store.setValue(name, settings.*option.Number);
    }
}

// A stored key is 64 hexadecimal digits; it is kept in lower case. Anything
// else counts as no key.
std::string ReadPasswordKey(QSettings& store) {
    QString text;
    if (!ReadValueText(store.value(GroupKey(kSecurityGroup, QString::fromLatin1(kPasswordKeyName))),
                       text) ||
        static_cast<std::size_t>(text.size()) != kPasswordKeyDigits) {
        return {};
    }
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return {};
        }
    }
    return text.toLower().toStdString();
}

bool IsPasswordKey(const std::string& key) {
    if (key.size() != kPasswordKeyDigits) {
        return false;
    }
    for (const char ch : key) {
        if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string NativePath(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
}

// Creates every missing folder of `folder` with mode 0700; folders that
// exist are left as they are.
bool MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : folder) {
        prefix /= part;
        struct stat info {};
        if (::stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return false;
            }
            continue;
        }
        if (::mkdir(prefix.c_str(), 0700) != 0) {
            if (errno != EEXIST) {
                return false;
            }
            continue;
        }
        ::chmod(prefix.c_str(), 0700);
    }
    return true;
}

void RestrictFile(const QString& path) {
    ::chmod(NativePath(path).c_str(), 0600);
}

// The number of a value named "PPL" + decimal number without leading zeros.
bool PipelineValueNumber(const QString& name, int& number) {
    const QString digits = name.mid(3);
    if (!name.startsWith(QLatin1String("PPL")) || digits.isEmpty() ||
        (digits.size() > 1 && digits.front() == QLatin1Char('0'))) {
        return false;
    }
    for (const QChar ch : digits) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return false;
        }
    }
    bool ok = false;
    number = digits.toInt(&ok, 10);
    return ok;
}

void ReadPipelines(QSettings& store, std::vector<_PPL>& pipelines) {
    pipelines.clear();
    store.beginGroup(QString::fromLatin1(kPipelineGroup));
    int count = 0;
    if (!ReadNumber(store.value(QStringLiteral("Count")), count) || count < 0) {
        count = 0;
    }
    // Only the numbers actually stored are looked at, so a damaged, huge
    // "Count" costs nothing: the list ends with the last stored value. Gaps
    // become empty entries, so a damaged file with one far-off number could
    // still ask for billions of them; numbers past the limit are ignored.
    count = std::min(count, kMaxPipelineEntries);
    int last = -1;
    const QStringList names = store.childKeys();
    for (const QString& name : names) {
        int number = 0;
        if (PipelineValueNumber(name, number) && number < count && number > last) {
            last = number;
        }
    }
    pipelines.reserve(static_cast<std::size_t>(last + 1));
    for (int i = 0; i <= last; ++i) {
        QString text;
        if (ReadValueText(store.value(QStringLiteral("PPL") + QString::number(i)), text)) {
            pipelines.push_back(ParsePipelineEntry(i, text));
        } else {
            _PPL empty;
            empty.Index = i;
            pipelines.push_back(empty);
        }
    }
    store.endGroup();
}

// Writes the chosen options in one go. The file is prepared first; when that
// fails nothing is written, so the store never holds a file others can read.
// False when the file could not be prepared or written.
template <typename Write>
bool WriteGroup(const char* group, Write write) {
    if (!PrepareSettingsFile()) {
        return false;
    }
    const QString path = SettingsFilePath();
    bool written = false;
    {
        QSettings store(path, QSettings::IniFormat);
        store.beginGroup(QString::fromLatin1(group));
        write(store);
        store.endGroup();
        store.sync();
        written = store.status() == QSettings::NoError;
    }
    RestrictFile(path);
    return written;
}

// One line of an INI file: blank, a comment, a [section] or key=value with
// a key.
bool IsIniLine(QByteArray line) {
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
        return true;
    }
    if (line.startsWith('[')) {
        return line.endsWith(']') && line.count('[') == 1 && line.count(']') == 1;
    }
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && !line.left(equals).trimmed().isEmpty();
}

// Whether the settings file at `path` is there and can be taken, before
// QSettings reads it (QSettings reads what it can of anything and says
// nothing of a file it cannot open).
SettingsFileState CheckSettingsFile(const QString& path) {
    SettingsFileState state;
    state.Path = path;
    state.Named = !qEnvironmentVariable("VESMAR_CONFIG").isEmpty();
    const std::string native = NativePath(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            state.State = SettingsFileState::kMissing;
        } else {
            state.State = SettingsFileState::kUnreadable;
            state.Reason = QString::fromLocal8Bit(std::strerror(errno));
        }
        return state;
    }
    if (S_ISDIR(info.st_mode)) {
        state.State = SettingsFileState::kUnreadable;
        state.Reason = QString::fromLocal8Bit(std::strerror(EISDIR));
        return state;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.State = SettingsFileState::kUnreadable;
        state.Reason = file.errorString();
        return state;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    if (file.error() != QFileDevice::NoError) {
        state.State = SettingsFileState::kUnreadable;
        state.Reason = file.errorString();
        return state;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains('\0') || !IsIniLine(lines[i])) {
            state.State = SettingsFileState::kDamaged;
            state.Reason = QString::number(i + 1);
            return state;
        }
    }
    return state;
}

// The stored text of a registered pipeline: "type,file,name".
QString PipelineEntryText(const _PPL& entry) {
    return QStringLiteral("%1,%2,%3")
        .arg(entry.Type)
        .arg(QString::fromStdString(entry.File), QString::fromStdString(entry.Name));
}

template <typename Write>
void WriteOptions(Write write) {
    WriteGroup(kOptionsGroup, write);
}

}  // namespace

QString SettingsFilePath() {
    const QString configured = qEnvironmentVariable("VESMAR_CONFIG");
    if (!configured.isEmpty()) {
        return configured;
    }
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/vesmar/vesmar.ini");
}

SettingsFileState LoadSettings() {
    Settings& settings = AppSettings();
    const Settings defaults;
    SettingsFileState state = CheckSettingsFile(SettingsFilePath());
    QSettings store(state.Path, QSettings::IniFormat);
    if (state.State == SettingsFileState::kRead && store.status() == QSettings::FormatError) {
        state.State = SettingsFileState::kDamaged;
    }
    store.beginGroup(QString::fromLatin1(kOptionsGroup));
    for (const Option& option : kOptions) {
        ReadOption(store, option, settings, defaults);
    }
    std::string language;
    state.LanguageStored = ReadText(store.value(QStringLiteral("LangID")), language);
    store.endGroup();
    settings.PasswordKey = ReadPasswordKey(store);
    ReadPipelines(store, settings.Pipelines);
    return state;
}

void SaveSettings() {
    const Settings& settings = AppSettings();
    WriteOptions([&settings](QSettings& store) {
        for (const Option& option : kOptions) {
            WriteOption(store, option, settings);
        }
    });
}

void SaveSetting(std::string_view valueName) {
    for (const Option& option : kOptions) {
        if (valueName == option.Name) {
            const Settings& settings = AppSettings();
            WriteOptions([&](QSettings& store) { WriteOption(store, option, settings); });
            return;
        }
    }
}

void LoadPipelines() {
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    ReadPipelines(store, AppSettings().Pipelines);
}

void SavePipelines(const std::vector<_PPL>& pipelines) {
    WriteGroup(kPipelineGroup, [&](QSettings& store) {
        // The whole list is written anew: no value of a longer list remains.
        store.remove(QString());
        store.setValue(QStringLiteral("Count"), int(pipelines.size()));
        for (size_t i = 0; i < pipelines.size(); ++i) {
            store.setValue(QStringLiteral("PPL%1").arg(i), PipelineEntryText(pipelines[i]));
        }
    });
}

_PPL ParsePipelineEntry(int index, const QString& text) {
    _PPL entry;
    entry.Index = index;
    const qsizetype first = text.indexOf(QLatin1Char(','));
    bool ok = false;
    const int type = (first < 0 ? text : text.left(first)).trimmed().toInt(&ok, 10);
    entry.Type = ok ? type : 0;
    if (first < 0) {
        return entry;
    }
    const qsizetype second = text.indexOf(QLatin1Char(','), first + 1);
    if (second < 0) {
        entry.File = text.mid(first + 1).toStdString();
        return entry;
    }
    entry.File = text.mid(first + 1, second - first - 1).toStdString();
    entry.Name = text.mid(second + 1).toStdString();
    return entry;
}

bool StorePipelineEntry(_PPL& entry, bool isNew) {
    int index = entry.Index;
    const bool written = WriteGroup(kPipelineGroup, [&](QSettings& store) {
        if (isNew) {
            int count = 0;
            if (!ReadNumber(store.value(QStringLiteral("Count")), count) || count < 0) {
                count = 0;
            }
            index = std::max(count, static_cast<int>(AppSettings().Pipelines.size()));
            store.setValue(QStringLiteral("Count"), index + 1);
        }
        store.setValue(QStringLiteral("PPL") + QString::number(index), PipelineEntryText(entry));
    });
    if (!written) {
        return false;
    }
    entry.Index = index;
    return true;
}

bool EnsurePasswordKey(std::string& key) {
    Settings& settings = AppSettings();
    if (IsPasswordKey(settings.PasswordKey)) {
        key = settings.PasswordKey;
        return true;
    }
    const QString path = SettingsFilePath();
    {
        // Another start of the program may have created one since loading.
        QSettings store(path, QSettings::IniFormat);
        std::string stored = ReadPasswordKey(store);
        if (!stored.empty()) {
            settings.PasswordKey = stored;
            key = std::move(stored);
            return true;
        }
    }
    settings.PasswordKey.clear();
    key.clear();

    std::string created = CreatePasswordKey();
    if (!IsPasswordKey(created) || !PrepareSettingsFile()) {
        return false;
    }
    {
        QSettings store(path, QSettings::IniFormat);
        store.setValue(GroupKey(kSecurityGroup, QString::fromLatin1(kPasswordKeyName)),
                       QString::fromStdString(created));
        store.sync();
    }
    RestrictFile(path);

    // A key that did not reach the file would be lost at exit, and with it
    // every password protected by it. QSettings keeps unwritten values in its
    // process cache, so the file itself is read back.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) ||
        !file.readAll().contains(QByteArray(kPasswordKeyName) + '=' +
                                 QByteArray::fromStdString(created))) {
        sodium_memzero(created.data(), created.size());
        return false;
    }
    settings.PasswordKey = created;
    key = std::move(created);
    return true;
}

bool PrepareSettingsFile() {
    const QString path = SettingsFilePath();
    if (path.isEmpty()) {
        return false;
    }
    const std::filesystem::path file(NativePath(path));
    if (!MakeFolders(file.parent_path())) {
        return false;
    }
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

void InstallSettingsHooks() {
    SetPasswordKeyCreator([](std::string& key) { return EnsurePasswordKey(key); });
}

int LoadWindowValue(const char* name, int defaultValue) {
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    int number = 0;
    return ReadNumber(store.value(GroupKey(kPlacementGroup, QString::fromLatin1(name))), number)
               ? number
               : defaultValue;
}

void SaveWindowValue(const char* name, int value) {
    WriteGroup(kPlacementGroup,
               [&](QSettings& store) { store.setValue(QString::fromLatin1(name), value); });
}

QString LoadToolbarLayout(const char* name) {
    QSettings store(SettingsFilePath(), QSettings::IniFormat);
    QString text;
    return ReadValueText(store.value(GroupKey(kToolbarGroup, QString::fromLatin1(name))), text)
               ? text
               : QString();
}

void SaveToolbarLayout(const char* name, const QString& layout) {
    WriteGroup(kToolbarGroup,
               [&](QSettings& store) { store.setValue(QString::fromLatin1(name), layout); });
}

}  // namespace vesmar
