// The engine run of the benchmark through the desktop program's feedback:
// the main window, the run message window and the progress window of each
// job under Qt's offscreen platform, with pending events handled between
// rows as in the desktop program. Compared with the same run headless, it
// shows what the windows cost.
#pragma once

#include <string>

namespace vesmar::bench {

// As EngineChildMain, with the GUI feedback installed.
int GuiEngineChildMain(int argc, char** argv, const std::string& pipeline,
                       const std::string& workDir, const std::string& resultPath,
                       const std::string& modeName, int batchRows);

}  // namespace vesmar::bench
