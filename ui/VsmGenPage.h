// CVsmGenPage: the source page of the job sheet. Edits a job's name,
// scheme, text conversion, message line, source query and subtable query,
// and checks each query against the source over a connection of its own
// before the page may be left.
#pragma once

#include <string>

#include "app/PropDlg.h"
#include "engine/pipeline/PipelineInfo.h"
#include "ui/PageConnection.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace vesmar {

class CVsmGenPage : public CPropPage {
    Q_OBJECT

public:
    explicit CVsmGenPage(QWidget* parent = nullptr);

    // The job values this page edits and the source connection string;
    // the controls take them at Load.
    void SetJob(const _VSM_INFO& job, const std::string& sourceConnect);
    // Writes the page's six values into `job`.
    void StoreJob(_VSM_INFO& job) const;

    // The page check: false (the user told why) keeps the page. A page
    // never shown has nothing to check.
    bool LeavePage();

    void Load() override;
    bool CanLeave() override { return LeavePage(); }
    void Store() override;

    // The scheme chosen on the page (the given one while it was never shown).
    int Scheme() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool CheckOneQuery(QPlainTextEdit* edit, int scheme);

    QLineEdit* m_name;
    QComboBox* m_scheme;
    QComboBox* m_convert;
    QLineEdit* m_message;
    QPlainTextEdit* m_source;
    QPlainTextEdit* m_subSql;
    _VSM_INFO m_job;
    std::string m_connect;
    bool m_shown = false;
    CPageConnection m_connection;
};

}  // namespace vesmar
