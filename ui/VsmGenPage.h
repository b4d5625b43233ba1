// CVsmGenPage: the source page of the job sheet. Edits a job's name,
// scheme, text conversion, message line, source query and subtable query,
// and checks each query against the source over a connection of its own
// before the page may be left.
#pragma once

#include <QWidget>
#include <string>

#include "pipeline/PipelineInfo.h"
#include "ui/PageConnection.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace vesmar {

class CVsmGenPage : public QWidget {
    Q_OBJECT

public:
    explicit CVsmGenPage(QWidget* parent = nullptr);

    // The job values this page edits and the source connection string.
    void SetJob(const _VSM_INFO& job, const std::string& sourceConnect);
    // Writes the page's values into `job`; a page never shown gives back
    // the values it was given.
    void StoreJob(_VSM_INFO& job) const;

    // The page check: false (the user told why) keeps the page.
    bool LeavePage();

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
