#include "app/Startup.h"

#include <QString>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "app/Desktop.h"
#include "app/Display.h"
#include "app/Language.h"
#include "app/MainFrame.h"
#include "app/RunCommands.h"
#include "app/SettingsStore.h"
#include "engine/run/CommandLine.h"
#include "engine/run/ConsoleFeedback.h"
#include "engine/run/RunPipeline.h"
#include "engine/run/StopSignals.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/RunFiles.h"
#include "engine/runtime/Settings.h"
#include "res/ErrorText.h"
#include "res/ShellTexts.h"
#include "res/StringTable.h"
#include "res/TextIds.h"

namespace vesmar {
namespace {

// The pipeline's title in an unattended run: boxes and prompts carry it.
constexpr char kUnattendedTitle[] = "Vesmar";

// A line on standard error that the command cannot start with.
int Refuse(const std::string& text) {
    std::fprintf(stderr, "vesmar: %s\n", text.c_str());
    return 2;
}

// The settings file as the messages name it: its path, and the line that
// spoilt it.
std::string FileNamed(const SettingsFileState& file) {
    std::string named = file.Path.toStdString();
    if (file.State == SettingsFileState::kDamaged && !file.Reason.isEmpty())
        named += ":" + file.Reason.toStdString();
    else if (!file.Reason.isEmpty())
        named += " (" + file.Reason.toStdString() + ")";
    return named;
}

// A settings file that is there but cannot be taken: the run would go on
// without the limits and folders it holds, so it does not start. A file
// that is not there yet gives the defaults.
std::string SettingsFileError(const SettingsFileState& file) {
    switch (file.State) {
        case SettingsFileState::kUnreadable:
            return FormatString(kTextSettingsUnreadable, {FileNamed(file)});
        case SettingsFileState::kDamaged:
            return FormatString(kTextSettingsDamaged, {FileNamed(file)});
        default:
            return {};
    }
}

// The interface language: the stored LangID, else the locale's. A language
// file that cannot be loaded is told only when LangID asked for it.
bool SelectStartLanguage(const SettingsFileState& file) {
    Settings& settings = AppSettings();
    if (!file.LanguageStored)
        settings.LangID = LanguageFromLocale();
    if (SelectLanguage(settings.LangID))
        return true;
    settings.LangID = "RUS";
    return !file.LanguageStored;
}

// One pipeline, unattended, on the console.
int RunUnattended(const CommandLine& commandLine, const SettingsFileState& file,
                  bool languageFailed) {
    static ConsoleFeedback console;
    SetCurrentFeedback(&console);
    if (languageFailed) {
        console.WarningBox(LoadString(kTextAppTitle),
                           GetErrorText(22, std::string(kLanguageFileName)));
    }
    if (commandLine.File.empty())
        console.WarningBox(LoadString(kTextAppTitle), GetErrorText(2));
    InstallStopSignals();
    RunOptions options = commandLine.Run;
    // A settings file named on purpose that is not there: the run goes on
    // with the defaults, and says so as a warning of the run.
    if (file.State == SettingsFileState::kMissing && file.Named)
        options.Warnings.push_back(FormatString(kTextSettingsMissing, {FileNamed(file)}));
    RunOutcome outcome;
    const int result =
        RunPipeline(commandLine.File, kUnattendedTitle, kTransfer, false,
                    commandLine.HasOverrides ? &commandLine.Overrides : nullptr, &outcome, options);
    // An unattended run shows no box when it stops early; its reason still
    // reaches the user who started it, with "-v" as well.
    if (result == 0 && !outcome.StopError.empty()) {
        console.WarningBox(LoadString(kTextAppTitle), outcome.StopError);
    }
    SetCurrentFeedback(nullptr);
    return ExitStatusOf(result, outcome);
}

RegisteredPipelineOpener& PipelineOpener() {
    static RegisteredPipelineOpener opener;
    return opener;
}

// The position of the registered pipeline stored at `path`; -1 when none is.
int RegisteredIndex(const std::filesystem::path& path) {
    const Settings& settings = AppSettings();
    for (std::size_t i = 0; i < settings.Pipelines.size(); ++i) {
        const std::string& file = settings.Pipelines[i].File;
        std::error_code error;
        if (!file.empty() && std::filesystem::equivalent(settings.DirPpl + file, path, error))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

void SetRegisteredPipelineOpener(RegisteredPipelineOpener opener) {
    PipelineOpener() = std::move(opener);
}

CommandInstaller DesktopCommands(const CommandInstaller& installCommands, const std::string& file) {
    return [installCommands, file](CMainFrame& frame) {
        if (installCommands)
            installCommands(frame);
        if (file.empty())
            return;
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(file, error);
        const std::filesystem::path path = error ? std::filesystem::path(file) : absolute;
        QTimer::singleShot(0, &frame, [&frame, path] {
            const int index = RegisteredIndex(path);
            if (index >= 0 && PipelineOpener())
                PipelineOpener()(frame, index);
            else
                frame.OpenDocumentFile(QString::fromStdString(path.string()));
        });
    };
}

int RunApplication(int argc, char** argv, const CommandInstaller& installCommands) {
    SetAbortFlag(false);
    ProtocolFile().Close();
    MessagesFile().Close();

    Settings& settings = AppSettings();
    const SettingsFileState file = LoadSettings();
    InstallSettingsHooks();
    const bool languageFailed = !SelectStartLanguage(file);

    // Read once: the run reads its options from this record.
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.Error.empty())
        return Refuse(commandLine.Error + "\n" + LoadString(kTextSeeHelp));
    if (commandLine.Help) {
        std::printf("%s\n", LoadString(kShellUsage).c_str());
        return 0;
    }
    if (commandLine.Version) {
        std::printf("vesmar %s\n", VESMAR_VERSION);
        return 0;
    }
    const std::string settingsError = SettingsFileError(file);
    if (!settingsError.empty())
        return Refuse(settingsError);

    if (settings.DelFile) {
        std::error_code ignored;
        std::filesystem::remove(settings.DirLog + settings.FileLog, ignored);
    }
    if (commandLine.Minimize)
        settings.Minimize = 1;
    if (commandLine.SysTray)
        settings.SysTray = 1;
    if (commandLine.Quiet)
        settings.ShowErr = 0;

    if (commandLine.RunFile)
        return RunUnattended(commandLine, file, languageFailed);

    // Every run of the desktop program takes the options of its command line.
    SetDesktopRunOptions(commandLine.Run);
    // Qt would end the process with its own message when it cannot open a
    // window: the user learns what to do instead.
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", LoadString(kShellNeedsDisplay).c_str());
        return 2;
    }
    return RunDesktop(argc, argv, languageFailed,
                      DesktopCommands(installCommands, commandLine.OpenFile));
}

}  // namespace vesmar
