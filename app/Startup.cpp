#include "app/Startup.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Desktop.h"
#include "app/Display.h"
#include "app/Language.h"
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

// One pipeline, unattended, on the console.
int RunUnattended(const CommandLine& commandLine) {
    Settings& settings = AppSettings();
    static ConsoleFeedback console;
    SetCurrentFeedback(&console);
    if (!SelectLanguage(settings.LangID)) {
        console.WarningBox(LoadString(kTextAppTitle),
                           GetErrorText(22, std::string(kLanguageFileName)));
        settings.LangID = "RUS";
    }
    if (!commandLine.BadOption.empty()) {
        console.WarningBox(LoadString(kTextAppTitle),
                           FormatString(kTextBadOptionValue, {commandLine.BadOption}));
        SetCurrentFeedback(nullptr);
        return 2;
    }
    if (commandLine.File.empty())
        console.WarningBox(LoadString(kTextAppTitle), GetErrorText(2));
    InstallStopSignals();
    RunOptions options;
    options.DryRun = commandLine.DryRun;
    options.SummaryPath = commandLine.SummaryPath;
    options.ChangesPath = commandLine.ChangesPath;
    options.DeleteLimit = commandLine.DeleteLimit;
    options.BatchRows = commandLine.BatchRows;
    options.Part = commandLine.Part;
    RunOutcome outcome;
    const int result =
        RunPipeline(commandLine.File, "Vesmar", kTransfer, false,
                    commandLine.HasOverrides ? &commandLine.Overrides : nullptr, &outcome, options);
    // An unattended run shows no box when it stops early; its reason still
    // reaches the user who started it, with "-v" as well.
    if (result == 0 && !outcome.StopError.empty()) {
        console.WarningBox(LoadString(kTextAppTitle), outcome.StopError);
    }
    SetCurrentFeedback(nullptr);
    return ExitStatusOf(result, outcome);
}

}  // namespace

int RunApplication(int argc, char** argv, const CommandInstaller& installCommands) {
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
    if (commandLine.Minimize)
        settings.Minimize = 1;
    if (commandLine.SysTray)
        settings.SysTray = 1;
    if (commandLine.Quiet)
        settings.ShowErr = 0;

    if (commandLine.RunFile)
        return RunUnattended(commandLine);

    const bool languageFailed = !SelectLanguage(settings.LangID);
    if (languageFailed)
        settings.LangID = "RUS";
    // The desktop program's runs take the command line's batch size: a
    // value it cannot take is refused here too.
    if (!commandLine.BadOption.empty()) {
        std::fprintf(stderr, "%s\n",
                     FormatString(kTextBadOptionValue, {commandLine.BadOption}).c_str());
        return 2;
    }
    RunOptions desktopOptions;
    desktopOptions.BatchRows = commandLine.BatchRows;
    SetDesktopRunOptions(desktopOptions);
    // Qt would end the process with its own message when it cannot open a
    // window: the user learns what to do instead.
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s\n", LoadString(kShellNeedsDisplay).c_str());
        return 2;
    }
    return RunDesktop(argc, argv, languageFailed, installCommands);
}

}  // namespace vesmar
