// Start-up of the vesmar program: settings, command-line switches, language,
// then either one unattended run ("-f FILE") or the desktop program.
#pragma once

#include <functional>

namespace vesmar {

class CMainFrame;

// Installs the commands of the layers above the shell (editors, dialogs,
// run commands) into the main frame, once it exists.
using CommandInstaller = std::function<void(CMainFrame&)>;

// Runs the program and returns its exit status: for "-f" runs 0 when the run
// ended without warnings or errors, 1 when it ended with any, 2 when it
// stopped before the job stage; for the desktop program its exit code, or 2
// when there is no display to open it on; 0 after "--help" or "--version";
// 2 for a command line or a settings file that cannot be taken.
int RunApplication(int argc, char** argv, const CommandInstaller& installCommands = {});

}  // namespace vesmar
