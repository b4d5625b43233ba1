/*
 * Chooses the language of the interface texts and keeps Qt's own translation in step with it.
 * SelectLanguage switches the string table and records the result, and SelectQtTranslation reads
 * that record, so it has to be called afterwards.
 */
#include "app/Language.h"

#include <strings.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "res/StringTable.h"

namespace vesmar {
namespace {

// Tells which texts are in force, not which were requested: it stays false when the English file
// fails to load.
bool g_english = false;

// Falls back to the current folder when the link cannot be read.
std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : self.parent_path();
}

}  // namespace

// Beside the program (the build), else in the installed data folder.
std::string LanguageFilePath() {
    const std::filesystem::path folder = ExecutableFolder();
    const std::filesystem::path beside = folder / kLanguageFileName;
    const std::filesystem::path installed = folder / ".." / "share" / "vesmar" / kLanguageFileName;
    std::error_code error;
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
        return installed.lexically_normal().string();
    return beside.string();
}

std::string LanguageFromLocale() {
    // The order in which the C library looks for the messages' locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset. "ru_RU.UTF-8" gives "RUS"; a value
        // such as "C" gives "ENU" without looking at the later variables.
        if (value && *value)
            return std::strncmp(value, "ru", 2) == 0 ? "RUS" : "ENU";
    }
    return "ENU";
}

bool IsEnglish(const std::string& langId) {
    return strcasecmp(langId.c_str(), "ENU") == 0;
}

bool SelectLanguage(const std::string& langId) {
    if (!IsEnglish(langId)) {
        UseBuiltInStrings();
        g_english = false;
        return true;
    }
    g_english = LoadLanguageFile(LanguageFilePath());
    if (!g_english)
        UseBuiltInStrings();
    return g_english;
}

void SelectQtTranslation() {
    static QTranslator* russian = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (g_english) {
        if (russian)
            QCoreApplication::removeTranslator(russian);
        return;
    }
    if (!russian) {
        // Loaded once and then kept, owned by the application object. After a failed load the
        // pointer is null again, so the next call retries.
        russian = new QTranslator(QCoreApplication::instance());
        if (!russian->load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete russian;
            russian = nullptr;
            return;
        }
    }
    QCoreApplication::installTranslator(russian);
}

}  // namespace vesmar
