/*
 * Runs the engine child with a main window shown and GuiFeedback installed around it.
 */
#include "bench/GuiRun.h"

#include <QApplication>

#include "app/GuiFeedback.h"
#include "app/MainFrame.h"
#include "bench/ChildRun.h"
#include "engine/runtime/Feedback.h"

namespace vesmar::bench {

int GuiEngineChildMain(int argc, char** argv, const std::string& pipeline,
                       const std::string& workDir, const std::string& resultPath,
                       const std::string& modeName, int batchRows) {
    // Must precede QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CMainFrame frame;
    frame.show();
    QApplication::processEvents();
    GuiFeedback feedback;
    SetCurrentFeedback(&feedback);
    const int status = EngineChildMain(pipeline, workDir, resultPath, modeName, false, batchRows);
    // Cleared while feedback still exists, so no pointer to the dead local remains.
    SetCurrentFeedback(nullptr);
    return status;
}

}  // namespace vesmar::bench
