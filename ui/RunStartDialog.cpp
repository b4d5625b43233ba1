#include "ui/RunStartDialog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/db/TypeNames.h"
#include "res/DialogTexts.h"
#include "res/ErrorText.h"
#include "ui/EditGrid.h"
#include "app/UiText.h"
#include "ui/Warning.h"

namespace vesmar {
namespace {

constexpr int kValueColumn = 2;

enum class Input { Text, Numeric, Integer, Date, Time, Timestamp };

Input InputOf(int sqlType) {
    switch (sqlType) {
        case 2:
            return Input::Numeric;
        case 4:
            return Input::Integer;
        case 9:
        case 91:
            return Input::Date;
        case 10:
        case 92:
            return Input::Time;
        case 11:
        case 93:
            return Input::Timestamp;
        default:
            return Input::Text;
    }
}

bool ReadsAsDate(const QString& text) {
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid() ||
           QDate::fromString(text, QStringLiteral("d.M.yyyy")).isValid() ||
           QLocale().toDate(text, QLocale::ShortFormat).isValid();
}

bool ReadsAsTime(const QString& text) {
    for (const char* format : {"HH:mm", "H:mm", "HH:mm:ss", "H:mm:ss"}) {
        if (QTime::fromString(text, QLatin1String(format)).isValid())
            return true;
    }
    return QLocale().toTime(text, QLocale::ShortFormat).isValid();
}

bool ReadsAsTimestamp(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return ReadsAsDate(trimmed);
    return ReadsAsDate(trimmed.left(blank)) && ReadsAsTime(trimmed.mid(blank + 1).trimmed());
}

QPushButton* Button(QStyle::StandardPixmap icon, unsigned text, QWidget* parent) {
    return new QPushButton(parent->style()->standardIcon(icon), UiText(text), parent);
}

}  // namespace

bool StartValueValid(int sqlType, const QString& text) {
    switch (InputOf(sqlType)) {
        case Input::Numeric:
        case Input::Integer:
            return text.isEmpty() || QStringLiteral("-1234567890.").contains(text.front());
        case Input::Date:
            return ReadsAsDate(text);
        case Input::Time:
            return ReadsAsTime(text);
        case Input::Timestamp:
            return ReadsAsTimestamp(text);
        case Input::Text:
            break;
    }
    return true;
}

QString StartValueOnOpening(int sqlType, const std::string& value, std::time_t now) {
    QString text = QString::fromStdString(value);
    const Input input = InputOf(sqlType);
    if (input == Input::Numeric || input == Input::Integer) {
        text.remove(QLatin1Char(' '));
        text.remove(QLatin1Char(','));
    }
    if (!text.isEmpty() && !StartValueValid(sqlType, text))
        text.clear();
    if (text.isEmpty())
        text = QString::fromStdString(DefaultValueOf(sqlType, now));
    return text;
}

CVsmStartDlg::CVsmStartDlg(const std::string& title, std::vector<_VSM_INFO>& jobs,
                           std::vector<_FLD_INFO>& parameters, QWidget* parent)
    : QDialog(parent),
      m_jobs(jobs),
      m_parameters(parameters),
      m_grid(new CEditGrid(this)),
      m_list(new QListWidget(this)) {
    setWindowTitle(title.empty() ? UiText(kStartTitle) : QString::fromStdString(title));

    GridColumn name;
    name.Title = UiText(kStartColumnName);
    name.Width = 150;
    name.Kind = GridKind::ReadOnly;
    GridColumn value;
    value.Title = UiText(kStartColumnValue);
    value.Width = 100;
    m_grid->SetColumns({name, value});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const std::time_t now = std::time(nullptr);
    for (const _FLD_INFO& parameter : m_parameters) {
        const int row = m_grid->AppendRow();
        m_grid->SetCellText(row, 1, QString::fromStdString(parameter.FieldName));
        m_grid->SetCellText(row, kValueColumn,
                            StartValueOnOpening(parameter.SqlType, parameter.ValueText, now));
    }
    m_grid->SetEditStart([this](int row, int) { ChooseInput(row); });
    m_grid->SetCellCheck(
        [this](int row, int, const QString& text) { return CheckValue(row, text); });

    // Items are ticked, never selected; a job that failed its preparation
    // cannot be ticked at all.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const _VSM_INFO& job : m_jobs) {
        auto* item = new QListWidgetItem(QStringLiteral(" ") + QString::fromStdString(job.Name));
        if (job.Prepared) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(job.Selected ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        m_list->addItem(item);
    }

    auto* parametersLabel = new QLabel(UiText(kStartParameters), this);
    parametersLabel->setBuddy(m_grid);
    m_grid->setAccessibleName(parametersLabel->text());
    auto* jobsLabel = new QLabel(UiText(kStartJobs), this);
    jobsLabel->setBuddy(m_list);
    m_list->setAccessibleName(jobsLabel->text());

    QPushButton* ok = Button(QStyle::SP_DialogOkButton, kButtonOk, this);
    QPushButton* cancel = Button(QStyle::SP_DialogCancelButton, kButtonCancel, this);
    QPushButton* tickAll = Button(QStyle::SP_DialogYesButton, kButtonTickAll, this);
    QPushButton* untickAll = Button(QStyle::SP_DialogNoButton, kButtonUntickAll, this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CVsmStartDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CVsmStartDlg::reject);
    connect(tickAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(untickAll, &QPushButton::clicked, this, [this] { SetAllTicks(false); });

    auto* left = new QVBoxLayout;
    left->addWidget(parametersLabel);
    left->addWidget(m_grid, 3);
    left->addWidget(jobsLabel);
    left->addWidget(m_list, 2);
    auto* right = new QVBoxLayout;
    right->addWidget(ok);
    right->addWidget(cancel);
    right->addStretch();
    right->addWidget(tickAll);
    right->addWidget(untickAll);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    setTabOrder(m_grid, m_list);
    setTabOrder(m_list, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, tickAll);
    setTabOrder(tickAll, untickAll);
    resize(460, 360);

    if (m_grid->RowCount() > 0) {
        m_grid->FocusCell(0, kValueColumn);
        m_grid->SelectRow(0, 1, kValueColumn);
        m_grid->EditFocusedCell();
    } else {
        m_list->setFocus();
    }
}

void CVsmStartDlg::ChooseInput(int row) {
    switch (InputOf(m_parameters[row].SqlType)) {
        case Input::Numeric:
            m_grid->SetColumnKind(kValueColumn, GridKind::Number, 15, 4, true);
            break;
        case Input::Integer:
            m_grid->SetColumnKind(kValueColumn, GridKind::Number, 10, 0, true);
            break;
        case Input::Date:
            m_grid->SetColumnKind(kValueColumn, GridKind::Date);
            break;
        case Input::Time:
            m_grid->SetColumnKind(kValueColumn, GridKind::Time);
            break;
        case Input::Timestamp:
            m_grid->SetColumnKind(kValueColumn, GridKind::DateTime);
            break;
        case Input::Text:
            m_grid->SetColumnKind(kValueColumn, GridKind::Text);
            break;
    }
}

bool CVsmStartDlg::CheckValue(int row, const QString& text) {
    if (StartValueValid(m_parameters[row].SqlType, text))
        return true;
    ShowWarning(this, QString::fromStdString(GetErrorText(91, "")), windowTitle());
    return false;
}

void CVsmStartDlg::SetAllTicks(bool ticked) {
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (item->flags() & Qt::ItemIsEnabled)
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void CVsmStartDlg::accept() {
    if (!m_grid->EndEdit(true)) {
        m_grid->setFocus();
        return;
    }
    for (size_t row = 0; row < m_parameters.size(); ++row) {
        if (m_grid->CellText(int(row), kValueColumn).isEmpty() && m_parameters[row].SqlType != 0) {
            m_grid->FocusCell(int(row), kValueColumn);
            ShowWarning(this, UiText(kStartEnterValue), UiText(kStartValueCaption));
            return;
        }
    }
    for (size_t row = 0; row < m_parameters.size(); ++row)
        m_parameters[row].ValueText = m_grid->CellText(int(row), kValueColumn).toStdString();
    for (int i = 0; i < m_list->count() && i < int(m_jobs.size()); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        m_jobs[i].Selected =
            (item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked;
    }
    QDialog::accept();
}

bool ShowRunStartDialog(QWidget* parent, const std::string& title, std::vector<_VSM_INFO>& jobs,
                        std::vector<_FLD_INFO>& parameters) {
    CVsmStartDlg dialog(title, jobs, parameters, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vesmar
