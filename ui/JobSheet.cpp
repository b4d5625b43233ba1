/*
 * Shows one job on five pages and gathers an edited copy from them. The constructor spreads the
 * job's fields over the pages, Job() collects them again, and EditJobInSheet runs the sheet and
 * writes to the caller's job only when it was accepted.
 */
#include "ui/JobSheet.h"

#include <QPointer>

#include "app/UiText.h"
#include "res/CardTexts.h"
#include "ui/VsmCmdPage.h"
#include "ui/VsmGenPage.h"
#include "ui/VsmTabPage.h"

namespace vesmar {

CJobSheet::CJobSheet(const _VSM_INFO& job, const std::string& sourceConnect,
                     const std::string& destConnect, bool isNew, QWidget* parent)
    : CPropDlg(UiText(isNew ? kCardSheetNewCaption : kCardSheetCaption), parent),
      m_job(job),
      m_gen(new CVsmGenPage),
      m_table(new CVsmTabPage(UiText(kCardDestTab))),
      m_sub(new CVsmTabPage(UiText(kCardSubTab))),
      m_commands(new CVsmCmdPage(UiText(kCardDestCommandsTab))),
      m_subCommands(new CVsmCmdPage(UiText(kCardSubCommandsTab))) {
    m_gen->SetJob(job, sourceConnect);
    // The braces bind by position, so their order must match the members of TableValues, which
    // Job() reads back by name.
    m_table->SetValues({job.Owner, job.Table, job.Process, job.Condition, job.Columns},
                       destConnect);
    m_sub->SetValues({job.SubOwner, job.SubTable, job.SubProcess, job.SubCondition, job.SubColumns},
                     destConnect);
    m_commands->SetCommands(job.TabCommands);
    m_subCommands->SetCommands(job.SubCommands);
    AddPage(m_gen);
    AddPage(m_table);
    AddPage(m_sub);
    AddPage(m_commands);
    AddPage(m_subCommands);
    resize(680, 500);
}

_VSM_INFO CJobSheet::Job() const {
    // Starts from the job given at construction, so fields that no page writes keep their values.
    _VSM_INFO job = m_job;
    m_gen->StoreJob(job);
    const TableValues table = m_table->Values();
    job.Owner = table.Owner;
    job.Table = table.Table;
    job.Process = table.Process;
    job.Condition = table.Condition;
    job.Columns = table.Columns;
    const TableValues sub = m_sub->Values();
    job.SubOwner = sub.Owner;
    job.SubTable = sub.Table;
    job.SubProcess = sub.Process;
    job.SubCondition = sub.Condition;
    job.SubColumns = sub.Columns;
    job.TabCommands = m_commands->Commands();
    job.SubCommands = m_subCommands->Commands();
    return job;
}

bool EditJobInSheet(QWidget* parent, _VSM_INFO& job, const std::string& sourceConnect,
                    const std::string& destConnect, bool isNew) {
    // On the heap: the parent owns the sheet, and a stack object that its
    // parent deleted would be freed a second time at the end of this scope.
    QPointer<CJobSheet> sheet = new CJobSheet(job, sourceConnect, destConnect, isNew, parent);
    const bool accepted = sheet->exec() == QDialog::Accepted;
    // exec() runs an event loop in which the parent may be deleted. The sheet then goes with it,
    // the pointer turns null and `job` stays as it was.
    if (!sheet)
        return false;
    // Read before the delete below, because Job() takes the values from the live pages.
    if (accepted)
        job = sheet->Job();
    delete sheet;
    return accepted;
}

}  // namespace vesmar
