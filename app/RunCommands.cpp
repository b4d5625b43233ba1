/*
 * Looks up registered pipelines in the settings by file name or by type and hands them to
 * RunPipeline, together with one set of run options shared by the whole process.
 */
#include "app/RunCommands.h"

#include <strings.h>

#include <QApplication>

#include "app/MainFrame.h"
#include "engine/run/RunPipeline.h"

namespace vesmar {
namespace {

// Until SetDesktopRunOptions is called, runs get default-constructed options.
RunOptions& DesktopRunOptions() {
    static RunOptions options;
    return options;
}

}  // namespace

void SetDesktopRunOptions(const RunOptions& options) {
    DesktopRunOptions() = options;
}

const _PPL* FindRegisteredPipeline(const std::string& file) {
    for (const _PPL& entry : AppSettings().Pipelines) {
        if (strcasecmp(entry.File.c_str(), file.c_str()) == 0)
            return &entry;
    }
    return nullptr;
}

int RunRegisteredPipeline(const _PPL& entry) {
    // A copy: the run may change the list of registered pipelines.
    const _PPL run = entry;
    if (CMainFrame* frame = CMainFrame::Instance())
        frame->repaint();
    return RunPipeline(AppSettings().DirPpl + run.File, run.Name, run.Type, true, nullptr, nullptr,
                       DesktopRunOptions());
}

bool RunConfiguredPipeline(int type) {
    const Settings& settings = AppSettings();
    // Any type other than kImportType is handled as export.
    const bool use = type == kImportType ? settings.UseImp != 0 : settings.UseExp != 0;
    if (!use)
        return false;
    const _PPL* entry =
        FindRegisteredPipeline(type == kImportType ? settings.PplImp : settings.PplExp);
    if (!entry)
        return false;
    // The run's result is dropped here, so a run that fails still gives true.
    RunRegisteredPipeline(*entry);
    return true;
}

}  // namespace vesmar
