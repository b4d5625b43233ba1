// Start-up of the vesmar program: settings, command-line switches, language,
// then either one unattended run ("-f FILE") or the desktop program.
#pragma once

#include <functional>
#include <string>

namespace vesmar {

class CMainFrame;

// Installs the commands of the layers above the shell (editors, dialogs,
// run commands) into the main frame, once it exists.
using CommandInstaller = std::function<void(CMainFrame&)>;

// Opens the registered pipeline at `index` of AppSettings().Pipelines in its
// card. The editors' layer installs it with its commands.
using RegisteredPipelineOpener = std::function<void(CMainFrame&, int index)>;
void SetRegisteredPipelineOpener(RegisteredPipelineOpener opener);

// The commands of the desktop program: `installCommands`, and with `file`
// (named on the command line, as a file manager's "vesmar FILE" names it)
// opening that file once the main window is up: a registered pipeline (its
// path DirPpl followed by the entry's file name) in its card, any other
// file in the text viewer, which tells a file it cannot read by its name.
CommandInstaller DesktopCommands(const CommandInstaller& installCommands, const std::string& file);

// Runs the program and returns its exit status: for "-f" runs 0 when the run
// ended without warnings or errors, 1 when it ended with any, 2 when it
// stopped before the job stage; for the desktop program its exit code, or 2
// when there is no display to open it on; 0 after "--help" or "--version";
// 2 for a command line or a settings file that cannot be taken.
int RunApplication(int argc, char** argv, const CommandInstaller& installCommands = {});

}  // namespace vesmar
