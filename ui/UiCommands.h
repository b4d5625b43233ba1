// Hands the main frame the commands that the editors and dialogs implement:
// the three run commands with the pipeline picker, "Профили данных" with the
// pipeline list, and the run start dialog of interactive runs.
#pragma once

namespace vesmar {

class CMainFrame;

// Called once by the start-up when the main frame exists.
void InstallUiCommands(CMainFrame& main);

}  // namespace vesmar
