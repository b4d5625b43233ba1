// Start-up of the vesmar program: settings, command-line switches, language,
// then either one unattended run ("-f FILE") or interactive use.
#pragma once

namespace vesmar {

// Runs the program and returns its exit status: for "-f" runs 0 when the run
// ended without warnings or errors, 1 when it ended with any, 2 when it
// stopped before the job stage.
int RunApplication(int argc, char** argv);

}  // namespace vesmar
