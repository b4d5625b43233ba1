#include "ui/RunCommands.h"

#include <QString>
#include <QWidget>

#include "engine/run/RunPipeline.h"
#include "engine/runtime/Feedback.h"
#include "engine/runtime/Settings.h"
#include "ui/PipelinePicker.h"

namespace vesmar {
namespace {

// Interim: the shell's run helpers take these over.
void RunRegisteredPipeline(const _PPL& entry) {
    RunPipeline(AppSettings().DirPpl + entry.File, entry.Name, entry.Type, true, nullptr);
}

int FindRegisteredFile(const std::string& file) {
    const QString wanted = QString::fromStdString(file);
    const std::vector<_PPL>& pipelines = AppSettings().Pipelines;
    for (size_t i = 0; i < pipelines.size(); ++i) {
        if (QString::fromStdString(pipelines[i].File).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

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
    // A copy: the run may not change the list, but the entry must outlive it.
    const _PPL entry = pipelines[chosen];
    RunRegisteredPipeline(entry);
}

}  // namespace

void RunAnyPipelineCommand(QWidget* parent) {
    SetAbortFlag(false);
    PickAndRun(parent, -1);
}

void RunTypedPipelineCommand(QWidget* parent, int type) {
    SetAbortFlag(false);
    const Settings& settings = AppSettings();
    const bool direct = type == kImport ? settings.UseImp : settings.UseExp;
    if (!direct) {
        PickAndRun(parent, type);
        return;
    }
    const int found = FindRegisteredFile(type == kImport ? settings.PplImp : settings.PplExp);
    if (found < 0)
        return;
    const _PPL entry = settings.Pipelines[found];
    RunRegisteredPipeline(entry);
}

}  // namespace vesmar
