// The persistent store of the settings record (engine/runtime/Settings.h): one
// INI file per user, read through QSettings under the registry key paths.
// The file holds the password key, so whatever this store writes leaves the
// file readable and writable by its owner only (0600) in a folder it created 0700.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Settings.h"

namespace vesmar {

// Groups of the store, as key paths with "/".
inline constexpr char kOptionsGroup[] = "Software/Vesmar/3.3/Config/options";
inline constexpr char kPipelineGroup[] = "Software/Vesmar/3.3/Config/pipeline";
inline constexpr char kSecurityGroup[] = "Software/Vesmar/3.3/Config/security";
// Window positions and sizes (FrameX, ListPplX, CardPplW...), in pixels.
inline constexpr char kPlacementGroup[] = "Software/Vesmar/3.3/Settings";
// The button layouts of the customisable toolbars.
inline constexpr char kToolbarGroup[] = "Software/Vesmar/3.3/Toolbars";

// Longest text value the store accepts; a longer stored text counts as absent.
inline constexpr int kMaxSettingText = 255;

// The settings file: $VESMAR_CONFIG when set, otherwise
// $XDG_CONFIG_HOME/vesmar/vesmar.ini (~/.config/vesmar/vesmar.ini).
QString SettingsFilePath();

// What loading found of the settings file.
struct SettingsFileState {
    enum Kind {
        kRead,        // the file was read
        kMissing,     // there is no file (yet)
        kUnreadable,  // it exists but cannot be read (no permission, a folder)
        kDamaged      // it was read but is no settings file
    };
    Kind State = kRead;
    QString Path;
    // The path comes from VESMAR_CONFIG: the user named this file on purpose.
    bool Named = false;
    // Why the file cannot be taken: the system's reason, or the number of
    // the first line that is no INI line. Empty when read.
    QString Reason;
    // The file holds a LangID that can be read.
    bool LanguageStored = false;
};

// Fills AppSettings() from the store: every option (absent, too long or
// unparsable values take their defaults), the code pages, the password key
// when one is stored, and the registered pipelines. A missing, unreadable or
// damaged file gives the defaults; what was found is returned, for the
// caller to report. Reads only; never creates the file.
SettingsFileState LoadSettings();

// Writes every option and the code pages from AppSettings(), in table order:
// texts as strings, numbers as integers. Nothing is reported; a file that
// cannot be written is left as it was.
void SaveSettings();

// Writes the one option named `valueName` (e.g. "SplashW" from the about box)
// from AppSettings(); an unknown name writes nothing.
void SaveSetting(std::string_view valueName);

// Replaces AppSettings().Pipelines with the stored list of registered
// pipelines ("Count" and "PPL0", "PPL1"...). An absent value below "Count"
// gives an empty entry at its position, so positions stay the value numbers;
// entries after the last stored value are not made up, and numbers from
// 100000 on are ignored (a damaged file cannot ask for billions of entries).
void LoadPipelines();

// Replaces the stored list of registered pipelines with `pipelines`, in
// order: "Count" and "PPL0".."PPL<Count-1>" as "type,file,name".
void SavePipelines(const std::vector<_PPL>& pipelines);

// Parses one stored pipeline value "type,file,name"; everything after the
// second "," is the name. A type that is not a decimal number gives 0.
_PPL ParsePipelineEntry(int index, const QString& text);

// Writes one registered pipeline as the value "PPL" + index, text
// "type,file,name". With `isNew` the entry first gets the next free number
// (the stored "Count", or the list's size when that is larger) and "Count"
// becomes that number + 1; otherwise "Count" is not touched. False, nothing
// changed in `entry`, when the store cannot be written.
bool StorePipelineEntry(_PPL& entry, bool isNew);

// Returns the password key in `key`: the one in memory or in the store, or a
// new one (32 random bytes as 64 lower-case hex digits) that is stored first.
// False, with `key` and the record left empty, when no key could be stored.
bool EnsurePasswordKey(std::string& key);

// Creates the folder of the settings file (0700) when missing, and the file
// itself (0600) when missing, and makes an existing file 0600. Call it before
// writing the store through a QSettings of one's own. False when the file
// could not be prepared.
bool PrepareSettingsFile();

// Installs the hooks through which lower layers reach this store: the
// password key creator of the pipeline writer (EnsurePasswordKey).
void InstallSettingsHooks();

// One window placement value (e.g. "FrameX") of kPlacementGroup; an absent
// or unreadable value gives `defaultValue`.
int LoadWindowValue(const char* name, int defaultValue);
// Writes one placement value at once.
void SaveWindowValue(const char* name, int value);

// A toolbar's stored button layout (commands separated by ",", 0 for a
// separator); empty when none is stored.
QString LoadToolbarLayout(const char* name);
void SaveToolbarLayout(const char* name, const QString& layout);

}  // namespace vesmar
