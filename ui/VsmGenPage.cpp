/*
 * Edits six values of a job and tests its queries against the source. SetJob keeps a copy of the
 * job and fills the controls through Load; Store moves the controls back into that copy, and
 * StoreJob passes the six values on to the caller's job. LeavePage judges the controls directly,
 * first for missing text and then by running the queries through one shared connection. Until the
 * page has been shown, the copy rather than the controls is what counts.
 */
#include "ui/VsmGenPage.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/UiText.h"
#include "res/CardTexts.h"
#include "res/ErrorText.h"
#include "res/TextIds.h"
#include "ui/FormLabels.h"
#include "ui/QueryCheck.h"
#include "ui/Warning.h"

namespace vesmar {
namespace {

constexpr unsigned kErrorNoName = 9;
constexpr unsigned kErrorNoSource = 14;
constexpr unsigned kErrorNoSubSql = 15;
constexpr unsigned kErrorSubSqlUnused = 16;

}  // namespace

CVsmGenPage::CVsmGenPage(QWidget* parent)
    : CPropPage(UiText(kCardSourceTab), parent),
      m_name(new QLineEdit(this)),
      m_scheme(new QComboBox(this)),
      m_convert(new QComboBox(this)),
      m_message(new QLineEdit(this)),
      m_source(new QPlainTextEdit(this)),
      m_subSql(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("CVsmGenPage"));
    m_scheme->addItems(
        {UiText(kTextSchemeColumns), UiText(kTextSchemeCopy), UiText(kTextSchemeComplex)});
    m_convert->addItems(
        {UiText(kGenConvertNone), UiText(kGenConvertOemToAnsi), UiText(kGenConvertAnsiToOem)});
    for (QPlainTextEdit* edit : {m_source, m_subSql}) {
        // Tab moves on to the next control instead of inserting a tab character into the query.
        edit->setTabChangesFocus(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    m_scheme->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_convert->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Room for four text lines plus 12 pixels: a line spacing of 16 gives a height of 76.
    m_subSql->setFixedHeight(m_subSql->fontMetrics().lineSpacing() * 4 + 12);

    auto* layout = new QGridLayout(this);
    layout->addWidget(BuddyLabel(kGenNameLabel, m_name, this), 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(BuddyLabel(kGenSchemeLabel, m_scheme, this), 0, 2, Qt::AlignRight);
    layout->addWidget(m_scheme, 0, 3);
    layout->addWidget(BuddyLabel(kGenMessageLabel, m_message, this), 1, 0);
    layout->addWidget(m_message, 1, 1);
    layout->addWidget(BuddyLabel(kGenConvertLabel, m_convert, this), 1, 2, Qt::AlignRight);
    layout->addWidget(m_convert, 1, 3);
    layout->addWidget(BuddyLabel(kGenSourceLabel, m_source, this), 2, 0, 1, 4);
    layout->addWidget(m_source, 3, 0, 1, 4);
    layout->addWidget(BuddyLabel(kGenSubLabel, m_subSql, this), 4, 0, 1, 4);
    layout->addWidget(m_subSql, 5, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    // The order follows the rows on screen; the creation order would put the conversion before the
    // message line.
    setTabOrder(m_name, m_scheme);
    setTabOrder(m_scheme, m_message);
    setTabOrder(m_message, m_convert);
    setTabOrder(m_convert, m_source);
    setTabOrder(m_source, m_subSql);
}

void CVsmGenPage::SetJob(const _VSM_INFO& job, const std::string& sourceConnect) {
    m_job = job;
    m_connect = sourceConnect;
    // A connection opened on the previous string must not serve checks for the new one.
    m_connection.Close();
    Load();
}

void CVsmGenPage::Load() {
    const _VSM_INFO& job = m_job;
    m_name->setText(QString::fromStdString(job.Name));
    // A value outside the list selects the first entry: a scheme of 5 shows as 0. The copy in
    // m_job keeps the 5 until Store runs on a shown page.
    m_scheme->setCurrentIndex(job.Schema >= 0 && job.Schema <= 2 ? job.Schema : 0);
    m_convert->setCurrentIndex(job.ConvertText >= 0 && job.ConvertText <= 2 ? job.ConvertText : 0);
    m_message->setText(QString::fromStdString(job.Message));
    m_source->setPlainText(QString::fromStdString(job.Source));
    m_subSql->setPlainText(QString::fromStdString(job.SubSQL));
}

void CVsmGenPage::Store() {
    // Keeps the given values of an unseen page, including ones the combo boxes cannot represent.
    if (!m_shown)
        return;
    m_job.Name = m_name->text().toStdString();
    m_job.Schema = m_scheme->currentIndex();
    m_job.ConvertText = m_convert->currentIndex();
    m_job.Message = m_message->text().toStdString();
    m_job.Source = m_source->toPlainText().toStdString();
    m_job.SubSQL = m_subSql->toPlainText().toStdString();
}

// Reads the stored copy, not the controls, so edits appear here only after Store. Other members of
// the caller's job are left untouched.
void CVsmGenPage::StoreJob(_VSM_INFO& job) const {
    job.Name = m_job.Name;
    job.Schema = m_job.Schema;
    job.ConvertText = m_job.ConvertText;
    job.Message = m_job.Message;
    job.Source = m_job.Source;
    job.SubSQL = m_job.SubSQL;
}

int CVsmGenPage::Scheme() const {
    // Follows the combo box live, before Store has run.
    return m_shown ? m_scheme->currentIndex() : m_job.Schema;
}

void CVsmGenPage::showEvent(QShowEvent* event) {
    // SetJob does not reset this, so after the first display every later job is checked and stored
    // from the controls.
    m_shown = true;
    QWidget::showEvent(event);
}

bool CVsmGenPage::CheckOneQuery(QPlainTextEdit* edit, int scheme) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QueryCheckResult result =
        CheckQuery(m_connection, m_connect, scheme, edit->toPlainText().toStdString());
    // Restored before the warning, so the user does not face a message under a wait cursor.
    QApplication::restoreOverrideCursor();
    // Message and verdict are handled separately: a query may pass and still have a message to
    // show.
    if (!result.Message.empty())
        ShowWarning(this, QString::fromStdString(result.Message));
    if (!result.Passed)
        edit->setFocus();
    return result.Passed;
}

bool CVsmGenPage::LeavePage() {
    if (!m_shown)
        return true;
    // Returns false so that each failed test can focus its control, warn and leave in one
    // statement.
    auto refuse = [this](unsigned code, QWidget* focus) {
        focus->setFocus();
        ShowWarning(this, QString::fromStdString(GetErrorText(code)));
        return false;
    };
    // The empty-text tests come first because they need no connection, unlike the query checks.
    if (m_name->text().isEmpty())
        return refuse(kErrorNoName, m_name);
    if (m_source->toPlainText().isEmpty())
        return refuse(kErrorNoSource, m_source);
    const int scheme = m_scheme->currentIndex();
    if (!CheckOneQuery(m_source, scheme))
        return false;
    // The complex scheme requires a subtable query and checks it too; the other schemes require
    // that field to be empty.
    if (scheme == kComplex) {
        if (m_subSql->toPlainText().isEmpty())
            return refuse(kErrorNoSubSql, m_subSql);
        return CheckOneQuery(m_subSql, scheme);
    }
    if (!m_subSql->toPlainText().isEmpty())
        return refuse(kErrorSubSqlUnused, m_subSql);
    return true;
}

}  // namespace vesmar
