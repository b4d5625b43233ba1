/*
 * Connects the frame's menu commands, the registered pipeline opener, the pipeline card and the
 * run start dialog to their implementations. It only stores callbacks; they do their work when
 * invoked later.
 */
#include "ui/UiCommands.h"

#include "app/Commands.h"
#include "app/GuiFeedback.h"
#include "app/MainFrame.h"
#include "app/RunCommands.h"
#include "app/Startup.h"
#include "engine/runtime/Feedback.h"
#include "ui/CardPPLView.h"
#include "ui/PipelineList.h"
#include "ui/RunCommands.h"
#include "ui/RunStartDialog.h"

namespace vesmar {

void InstallUiCommands(CMainFrame& main) {
    // The handlers outlive this call and capture this pointer by value, so the frame must exist as
    // long as they can run.
    CMainFrame* frame = &main;
    main.SetCommandHandler(kCmdVesmar, [frame] { RunAnyPipelineCommand(frame); });
    main.SetCommandHandler(kCmdImport, [frame] { RunTypedPipelineCommand(frame, kImportType); });
    main.SetCommandHandler(kCmdExport, [frame] { RunTypedPipelineCommand(frame, kExportType); });
    main.SetCommandHandler(kCmdProfiles, [frame] { CListPPLView::OpenListWindow(*frame); });
    SetRegisteredPipelineOpener(
        [](CMainFrame& main, int row) { CListPPLView::OpenRegistered(main, row); });
    InstallPipelineCard();
    // With any other feedback implementation the cast gives null and no dialog is installed.
    if (auto* gui = dynamic_cast<GuiFeedback*>(&CurrentFeedback())) {
        gui->SetRunStartDialog([frame](const std::string& title, std::vector<_VSM_INFO>& jobs,
                                       std::vector<_FLD_INFO>& parameters) {
            return ShowRunStartDialog(frame, title, jobs, parameters);
        });
    }
}

}  // namespace vesmar
