// The job sheet of the pipeline card: one modal property sheet with the
// source page, the table and subtable pages and the two commands pages.
// Only OK of the sheet changes the job.
#pragma once

#include <string>

#include "app/PropDlg.h"
#include "engine/pipeline/PipelineInfo.h"

namespace vesmar {

class CVsmGenPage;
class CVsmTabPage;
class CVsmCmdPage;

class CJobSheet : public CPropDlg {
    Q_OBJECT

public:
    // Caption "Весмар" for an edited job, "Весмар: Новый" for a new one.
    CJobSheet(const _VSM_INFO& job, const std::string& sourceConnect,
              const std::string& destConnect, bool isNew, QWidget* parent = nullptr);

    // The job as the pages hold it (after OK).
    _VSM_INFO Job() const;

    CVsmGenPage* SourcePage() const { return m_gen; }
    CVsmTabPage* TablePage() const { return m_table; }
    CVsmTabPage* SubtablePage() const { return m_sub; }
    CVsmCmdPage* CommandsPage() const { return m_commands; }
    CVsmCmdPage* SubCommandsPage() const { return m_subCommands; }

private:
    _VSM_INFO m_job;
    CVsmGenPage* m_gen;
    CVsmTabPage* m_table;
    CVsmTabPage* m_sub;
    CVsmCmdPage* m_commands;
    CVsmCmdPage* m_subCommands;
};

// Opens the sheet on `job`; on OK `job` takes the pages' values and the
// result is true.
bool EditJobInSheet(QWidget* parent, _VSM_INFO& job, const std::string& sourceConnect,
                    const std::string& destConnect, bool isNew);

}  // namespace vesmar
