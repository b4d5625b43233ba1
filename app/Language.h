// The interface language: the string table's English file when LangID is
// "ENU" (letter case ignored), the built-in Russian texts otherwise, and the
// matching translation of Qt's own standard buttons and dialogs. Without a
// stored LangID the locale decides.
#pragma once

#include <string>

namespace vesmar {

// The English language file: beside the running executable, or where it is
// installed (../share/vesmar/ from the executable's folder).
std::string LanguageFilePath();

// The language of the user's locale for a LangID that is not stored: "RUS"
// when the locale's messages are Russian (the first of LC_ALL, LC_MESSAGES
// and LANG that is set starts with "ru"), "ENU" otherwise.
std::string LanguageFromLocale();

// True when `langId` asks for the English texts.
bool IsEnglish(const std::string& langId);

// Makes the string table use the texts of `langId`. False when the English
// file cannot be loaded: the built-in texts stay in force.
bool SelectLanguage(const std::string& langId);

// Installs Qt's own Russian translation (qtbase_ru from the system's Qt
// translations) unless the English texts are in force, and removes it when
// they are. Needs the application object.
void SelectQtTranslation();

}  // namespace vesmar
