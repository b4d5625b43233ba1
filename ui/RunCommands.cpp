#include "ui/RunCommands.h"

#include <QWidget>

#include "app/RunCommands.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "ui/PipelinePicker.h"

namespace vesmar {
namespace {

void PickAndRun(QWidget* parent, int typeFilter) {
    CGetPPLDlg picker(typeFilter, parent);
    if (picker.exec() != QDialog::Accepted)
        return;
    const int chosen = picker.Chosen();
    const std::vector<_PPL>& pipelines = AppSettings().Pipelines;
    if (chosen < 0 || chosen >= int(pipelines.size()))
        return;
    if (parent)
        parent->repaint();
    RunRegisteredPipeline(pipelines[chosen]);
}

}  // namespace

void RunAnyPipelineCommand(QWidget* parent) {
    SetAbortFlag(false);
    PickAndRun(parent, -1);
}

void RunTypedPipelineCommand(QWidget* parent, int type) {
    SetAbortFlag(false);
    const Settings& settings = AppSettings();
    if (type == kImportType ? settings.UseImp : settings.UseExp)
        RunConfiguredPipeline(type);
    else
        PickAndRun(parent, type);
}

}  // namespace vesmar
