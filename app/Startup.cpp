#include "app/Startup.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/SettingsStore.h"
#include "engine/run/CommandLine.h"
#include "engine/run/ConsoleFeedback.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/run/RunPipeline.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// The folder of the running executable, where the language file is shipped.
std::filesystem::path ExecutableFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0, error);
    return self.parent_path();
}

void LoadLanguage(const char* argv0, Settings& settings, Feedback& feedback) {
    if (strcasecmp(settings.LangID.c_str(), "ENU") != 0) return;
    const std::string path = (ExecutableFolder(argv0) / kLanguageFileName).string();
    if (LoadLanguageFile(path)) return;
    feedback.WarningBox(LoadString(kTextAppTitle), GetErrorText(22, std::string(kLanguageFileName)));
    settings.LangID = "RUS";
}

int ExitStatus(int result, const RunOutcome& outcome) {
    if (result == 0) return 2;
    if (outcome.Warnings || outcome.Errors || outcome.FailedPreparations) return 1;
    return 0;
}

}  // namespace

int RunApplication(int argc, char** argv) {
    SetAbortFlag(false);
    ProtocolFile().Close();
    MessagesFile().Close();

    Settings& settings = AppSettings();
    LoadSettings();
    InstallSettingsHooks();
    if (settings.DelFile) {
        std::error_code ignored;
        std::filesystem::remove(settings.DirLog + settings.FileLog, ignored);
    }

    const CommandLine commandLine = ParseCommandLine(JoinArguments(argc, argv));
    if (commandLine.Minimize) settings.Minimize = 1;
    if (commandLine.SysTray) settings.SysTray = 1;
    if (commandLine.Quiet) settings.ShowErr = 0;

    // The desktop windows are not part of this program yet: every start
    // without "-f" is a start without a screen as well.
    static ConsoleFeedback console;
    SetCurrentFeedback(&console);
    LoadLanguage(argv[0], settings, console);

    if (!commandLine.RunFile) {
        std::fprintf(stderr,
                     "usage: vesmar -f FILE [-p [code=value ...]] [-v] [-m] [-t]\n"
                     "settings: %s\n",
                     qPrintable(SettingsFilePath()));
        return 2;
    }
    if (commandLine.File.empty()) console.WarningBox(LoadString(kTextAppTitle), GetErrorText(2));
    RunOutcome outcome;
    const int result = RunPipeline(commandLine.File, "Vesmar", kTransfer, false,
                                   commandLine.HasOverrides ? &commandLine.Overrides : nullptr,
                                   &outcome);
    // An unattended run shows no box when it stops early; its reason still
    // reaches the user who started it.
    if (result == 0 && settings.ShowErr && !outcome.StopError.empty()) {
        console.WarningBox(LoadString(kTextAppTitle), outcome.StopError);
    }
    SetCurrentFeedback(nullptr);
    return ExitStatus(result, outcome);
}

}  // namespace vesmar
