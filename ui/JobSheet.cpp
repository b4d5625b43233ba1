#include "ui/JobSheet.h"

#include <QDialogButtonBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/UiStrings.h"
#include "res/CardTexts.h"
#include "ui/VsmCmdPage.h"
#include "ui/VsmGenPage.h"
#include "ui/VsmTabPage.h"

namespace vesmar {

CJobSheet::CJobSheet(const _VSM_INFO& job, const std::string& sourceConnect,
                     const std::string& destConnect, bool isNew, QWidget* parent)
    : QDialog(parent),
      m_job(job),
      m_tabs(new QTabWidget(this)),
      m_gen(new CVsmGenPage),
      m_table(new CVsmTabPage),
      m_sub(new CVsmTabPage),
      m_commands(new CVsmCmdPage),
      m_subCommands(new CVsmCmdPage) {
    setWindowTitle(UiText(isNew ? kCardSheetNewCaption : kCardSheetCaption));
    m_gen->SetJob(job, sourceConnect);
    m_table->SetValues({job.Owner, job.Table, job.Process, job.Condition, job.Columns}, destConnect);
    m_sub->SetValues({job.SubOwner, job.SubTable, job.SubProcess, job.SubCondition, job.SubColumns},
                     destConnect);
    m_commands->SetCommands(job.TabCommands);
    m_subCommands->SetCommands(job.SubCommands);
    m_tabs->addTab(m_gen, UiText(kCardSourceTab));
    m_tabs->addTab(m_table, UiText(kCardDestTab));
    m_tabs->addTab(m_sub, UiText(kCardSubTab));
    m_tabs->addTab(m_commands, UiText(kCardDestCommandsTab));
    m_tabs->addTab(m_subCommands, UiText(kCardSubCommandsTab));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CJobSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CJobSheet::reject);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == m_current)
            return;
        const int previous = m_current;
        {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(previous);
        }
        if (!LeavePage(previous))
            return;
        m_current = index;
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    });
    resize(640, 480);
}

bool CJobSheet::LeavePage(int index) {
    QWidget* page = m_tabs->widget(index);
    if (page == m_gen)
        return m_gen->LeavePage();
    if (auto* table = qobject_cast<CVsmTabPage*>(page))
        return table->LeavePage();
    if (auto* commands = qobject_cast<CVsmCmdPage*>(page))
        return commands->LeavePage();
    return true;
}

void CJobSheet::accept() {
    if (!LeavePage(m_tabs->currentIndex()))
        return;
    QDialog::accept();
}

_VSM_INFO CJobSheet::Job() const {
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
    CJobSheet sheet(job, sourceConnect, destConnect, isNew, parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    job = sheet.Job();
    return true;
}

}  // namespace vesmar
