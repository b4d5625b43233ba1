// The job sheet of the pipeline card: one modal property sheet with the
// source page, the table and subtable pages and the two commands pages.
// Only OK of the sheet changes the job.
#pragma once

#include <QDialog>
#include <string>

#include "pipeline/PipelineInfo.h"

class QTabWidget;

namespace vesmar {

class CVsmGenPage;
class CVsmTabPage;
class CVsmCmdPage;

class CJobSheet : public QDialog {
    Q_OBJECT

public:
    CJobSheet(const _VSM_INFO& job, const std::string& sourceConnect,
              const std::string& destConnect, bool isNew, QWidget* parent = nullptr);

    // The job as the pages hold it (after OK).
    _VSM_INFO Job() const;

    CVsmGenPage* SourcePage() const { return m_gen; }
    CVsmTabPage* TablePage() const { return m_table; }
    CVsmTabPage* SubtablePage() const { return m_sub; }
    CVsmCmdPage* CommandsPage() const { return m_commands; }
    CVsmCmdPage* SubCommandsPage() const { return m_subCommands; }
    QTabWidget* Tabs() const { return m_tabs; }

    void accept() override;

private:
    bool LeavePage(int index);

    _VSM_INFO m_job;
    QTabWidget* m_tabs;
    CVsmGenPage* m_gen;
    CVsmTabPage* m_table;
    CVsmTabPage* m_sub;
    CVsmCmdPage* m_commands;
    CVsmCmdPage* m_subCommands;
    int m_current = 0;
};

// Opens the sheet on `job`; on OK `job` takes the pages' values and the
// result is true.
bool EditJobInSheet(QWidget* parent, _VSM_INFO& job, const std::string& sourceConnect,
                    const std::string& destConnect, bool isNew);

}  // namespace vesmar
