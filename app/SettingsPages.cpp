/*
 * Builds the pages of the settings dialog and moves values between their widgets and one shared
 * settings record. The constructors only create widgets; Load fills them from the record and Store
 * copies them back, so Load has to run before Store, or blank widgets would overwrite the
 * settings. Nothing is written to disk here. Each page keeps a reference to the record, which
 * therefore has to outlive the pages. The import and export lists are filled from the pipelines in
 * that same record.
 */
#include "app/SettingsPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/FileDialogs.h"
#include "app/SettingsStore.h"
#include "app/UiText.h"
#include "res/ShellTexts.h"

namespace vesmar {
namespace {

QLineEdit* AddTextRow(QGridLayout* grid, int row, unsigned label, QWidget* page) {
    auto* text = new QLabel(UiText(label), page);
    auto* edit = new QLineEdit(page);
    // ReadText in the settings store takes a text longer than kMaxSettingText as absent, so the
    // edit must not accept one. The edit counts UTF-16 units and the store counts code points, so
    // whatever fits here also fits there.
    edit->setMaxLength(kMaxSettingText);
    // Lets a shortcut letter in the label's text move the focus to the edit.
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// A folder edit with a button that picks the folder; the folder text ends
// with "/", since a file's path is the folder text followed by its name.
QLineEdit* AddFolderRow(QGridLayout* grid, int row, unsigned label, QWidget* page) {
    QLineEdit* edit = AddTextRow(grid, row, label, page);
    auto* pick = new QToolButton(page);
    pick->setText(QStringLiteral("..."));
    pick->setAccessibleName(UiFormat(kShellChooseFolderOf, {UiText(label)}));
    pick->setToolTip(UiText(kShellChooseFolder));
    grid->addWidget(pick, row, 2);
    // The page is the context object, so the connection ends with the page that owns the captured
    // edit.
    QObject::connect(pick, &QToolButton::clicked, page, [edit, page, label] {
        QFileDialog dialog(page, UiText(label), edit->text());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        PrepareFileDialog(dialog);
        // Cancelling the dialog leaves the edit as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        QString folder = dialog.selectedFiles().first();
        if (folder.isEmpty())
            return;
        // A picked "/data/ppl" becomes "/data/ppl/", while the root "/" already ends with the
        // separator and is not doubled.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        edit->setText(folder);
    });
    return edit;
}

QLineEdit* AddNumberRow(QGridLayout* grid, int row, unsigned label, QWidget* page) {
    QLineEdit* edit = AddTextRow(grid, row, label, page);
    edit->setAlignment(Qt::AlignCenter);
    // Digits only, and no more than a 32-bit number holds.
    edit->setMaxLength(9);
    // The pattern also accepts an empty text, which Store turns into 0.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QCheckBox* AddCheck(QVBoxLayout* column, unsigned text, QWidget* page) {
    auto* check = new QCheckBox(UiText(text), page);
    column->addWidget(check);
    return check;
}

// Gives the first match in list order. The comparison is made on QString, so case is ignored for
// Cyrillic letters too. The pointer goes into settings.Pipelines and is valid only while that list
// is unchanged.
const _PPL* FindByFile(const Settings& settings, const QString& file) {
    for (const _PPL& entry : settings.Pipelines) {
        if (QString::fromStdString(entry.File).compare(file, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

void ShowPipelineName(const Settings& settings, QLabel* name, const QString& file) {
    const _PPL* entry = FindByFile(settings, file);
    // A file that is not registered clears the label, so the name of an earlier choice does not
    // linger.
    name->setText(entry ? QString::fromStdString(entry->Name) : QString());
}

}  // namespace

// --- Основные ----------------------------------------------------------------

CVsmOptPage::CVsmOptPage(Settings& settings, QWidget* parent)
    : CPropPage(UiText(kShellPageMain), parent), m_settings(settings) {
    auto* grid = new QGridLayout(this);
    m_dirPpl = AddFolderRow(grid, 0, kShellDirPpl, this);
    m_dirLog = AddFolderRow(grid, 1, kShellDirLog, this);
    m_fileLog = AddTextRow(grid, 2, kShellFileLog, this);
    m_dirMsg = AddFolderRow(grid, 3, kShellDirMsg, this);
    m_fileMsg = AddTextRow(grid, 4, kShellFileMsg, this);

    // Creates the widgets for one kind of pipeline and hands them back through the reference
    // parameters. Each call fills two grid rows, the check box and list on `row` and the
    // pipeline's name below, which is why the calls use rows 5 and 7.
    auto addPipeline = [this, grid](int row, unsigned check, unsigned list, unsigned nameText,
                                    QCheckBox*& box, QComboBox*& combo, QLabel*& name) {
        box = new QCheckBox(UiText(check), this);
        combo = new QComboBox(this);
        combo->setAccessibleName(UiText(list));
        name = new QLabel(this);
        name->setAccessibleDescription(UiText(nameText));
        name->setMinimumWidth(40);
        grid->addWidget(box, row, 0);
        grid->addWidget(combo, row, 1, 1, 2);
        grid->addWidget(name, row + 1, 1, 1, 2);
        QLabel* shown = name;
        // Follows the user's choice in the list. FillList blocks this signal and updates the name
        // itself.
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, shown](const QString& file) { ShowPipelineName(m_settings, shown, file); });
    };
    addPipeline(5, kShellUseImp, kShellImportList, kShellImportName, m_useImp, m_importList,
                m_importName);
    addPipeline(7, kShellUseExp, kShellExportList, kShellExportName, m_useExp, m_exportList,
                m_exportName);
    grid->setColumnStretch(1, 1);
    // Rows 0 to 8 are taken; the empty row 9 absorbs spare height and keeps the fields together at
    // the top.
    grid->setRowStretch(9, 1);
}

void CVsmOptPage::FillList(QComboBox* list, QLabel* name, int type, const std::string& value) {
    // Clearing and refilling would emit currentTextChanged for passing selections, each with its
    // own name lookup.
    const QSignalBlocker block(list);
    list->clear();
    for (const _PPL& entry : m_settings.Pipelines) {
        // Gaps in the stored list are loaded as entries without a file, and these offer nothing to
        // choose.
        if (entry.Type == type && !entry.File.empty())
            list->addItem(QString::fromStdString(entry.File));
    }
    // The first file name that begins with the stored value is chosen. An
    // empty value chooses nothing, so no pipeline becomes the import or
    // export pipeline without the user choosing it.
    const QString stored = QString::fromStdString(value);
    // Adding the first item to an empty combo box selects it, so that selection is undone before
    // the search.
    list->setCurrentIndex(-1);
    if (!stored.isEmpty()) {
        for (int i = 0; i < list->count(); ++i) {
            // A stored "imp" chooses "Import.ppl" if that is the first match, and Store then
            // writes the whole file name back.
            if (list->itemText(i).startsWith(stored, Qt::CaseInsensitive)) {
                list->setCurrentIndex(i);
                break;
            }
        }
    }
    // Needed because the blocked signal cannot update the name. The lookup uses the stored value
    // in full, not the chosen item.
    ShowPipelineName(m_settings, name, stored);
}

void CVsmOptPage::Load() {
    m_dirPpl->setText(QString::fromStdString(m_settings.DirPpl));
    m_dirLog->setText(QString::fromStdString(m_settings.DirLog));
    m_fileLog->setText(QString::fromStdString(m_settings.FileLog));
    m_dirMsg->setText(QString::fromStdString(m_settings.DirMsg));
    m_fileMsg->setText(QString::fromStdString(m_settings.FileMsg));
    m_useImp->setChecked(m_settings.UseImp != 0);
    m_useExp->setChecked(m_settings.UseExp != 0);
    // The numbers 1 and 2 are the pipeline types that RunCommands.h names kImportType and
    // kExportType.
    FillList(m_importList, m_importName, 1, m_settings.PplImp);
    FillList(m_exportList, m_exportName, 2, m_settings.PplExp);
}

void CVsmOptPage::Store() {
    m_settings.DirPpl = m_dirPpl->text().toStdString();
    m_settings.DirLog = m_dirLog->text().toStdString();
    m_settings.FileLog = m_fileLog->text().toStdString();
    m_settings.DirMsg = m_dirMsg->text().toStdString();
    m_settings.FileMsg = m_fileMsg->text().toStdString();
    m_settings.UseImp = m_useImp->isChecked() ? 1 : 0;
    m_settings.UseExp = m_useExp->isChecked() ? 1 : 0;
    // An index below 0 means that nothing is chosen, and an empty name is stored. This also
    // happens when the earlier name matched no listed pipeline.
    m_settings.PplImp =
        m_importList->currentIndex() < 0 ? "" : m_importList->currentText().toStdString();
    m_settings.PplExp =
        m_exportList->currentIndex() < 0 ? "" : m_exportList->currentText().toStdString();
}

// --- Обмен -------------------------------------------------------------------

CVsmExcPage::CVsmExcPage(Settings& settings, QWidget* parent)
    : CPropPage(UiText(kShellPageExchange), parent), m_settings(settings) {
    auto* grid = new QGridLayout(this);
    auto* departLabel = new QLabel(UiText(kShellDepart), this);
    m_depart = new QComboBox(this);
    // The number given as item data is what goes into Depart; the visible text can change without
    // affecting stored settings.
    m_depart->addItem(UiText(kShellDepartCentre), 0);
    m_depart->addItem(UiText(kShellDepartBranch), 1);
    departLabel->setBuddy(m_depart);
    grid->addWidget(departLabel, 0, 0);
    grid->addWidget(m_depart, 0, 1);
    m_excTime = AddNumberRow(grid, 1, kShellExcTime, this);
    m_intTime = AddNumberRow(grid, 2, kShellIntTime, this);
    m_fileImp = AddTextRow(grid, 3, kShellFileImp, this);
    m_fileExp = AddTextRow(grid, 4, kShellFileExp, this);
    m_fileEmp = AddTextRow(grid, 5, kShellFileEmp, this);
    m_dirPut = AddFolderRow(grid, 6, kShellDirPut, this);
    m_dirGet = AddFolderRow(grid, 7, kShellDirGet, this);
    m_nameArc = AddTextRow(grid, 8, kShellNameArc, this);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(9, 1);
}

void CVsmExcPage::Load() {
    // For a Depart of 5, findData returns -1 and the list shows no selection, which Store
    // recognises.
    const int depart = m_depart->findData(m_settings.Depart);
    m_depart->setCurrentIndex(depart);
    m_excTime->setText(QString::number(m_settings.ExcTime));
    m_intTime->setText(QString::number(m_settings.IntTime));
    m_fileImp->setText(QString::fromStdString(m_settings.FileImp));
    m_fileExp->setText(QString::fromStdString(m_settings.FileExp));
    m_fileEmp->setText(QString::fromStdString(m_settings.FileEmp));
    m_dirPut->setText(QString::fromStdString(m_settings.DirPut));
    m_dirGet->setText(QString::fromStdString(m_settings.DirGet));
    m_nameArc->setText(QString::fromStdString(m_settings.NameArc));
}

void CVsmExcPage::Store() {
    // A value the list does not hold stays as it was.
    if (m_depart->currentIndex() >= 0)
        m_settings.Depart = m_depart->currentData().toInt();
    // An empty edit is stored as 0, the result of toInt for text that is not a number.
    m_settings.ExcTime = m_excTime->text().toInt();
    m_settings.IntTime = m_intTime->text().toInt();
    m_settings.FileImp = m_fileImp->text().toStdString();
    m_settings.FileExp = m_fileExp->text().toStdString();
    m_settings.FileEmp = m_fileEmp->text().toStdString();
    m_settings.DirPut = m_dirPut->text().toStdString();
    m_settings.DirGet = m_dirGet->text().toStdString();
    m_settings.NameArc = m_nameArc->text().toStdString();
}

// --- Обработка ---------------------------------------------------------------

CVsmPrcPage::CVsmPrcPage(Settings& settings, QWidget* parent)
    : CPropPage(UiText(kShellPageProcessing), parent), m_settings(settings) {
    auto* column = new QVBoxLayout(this);
    // Pairs each check box text with the record member it edits, in display order. Load and Store
    // walk the resulting m_checks, so a new switch needs only a row here on this page, plus an
    // entry in the store's kOptions to be kept in the settings file.
    const std::pair<unsigned, int Settings::*> checks[] = {
        {kShellDefType, &Settings::DefType},   {kShellAutoExc, &Settings::AutoExc},
        {kShellDelFile, &Settings::DelFile},   {kShellWriteOpr, &Settings::WriteOpr},
        {kShellWriteMsg, &Settings::WriteMsg}, {kShellShowErr, &Settings::ShowErr},
        {kShellTraceOpr, &Settings::TraceOpr}, {kShellTraceCmd, &Settings::TraceCmd},
        {kShellTraceSel, &Settings::TraceSel},
    };
    for (const auto& [text, member] : checks)
        m_checks.emplace_back(AddCheck(column, text, this), member);
    column->addStretch(1);
}

void CVsmPrcPage::Load() {
    // Any value other than 0 shows as checked. Store writes back only 0 or 1, so a stored 5
    // becomes 1.
    for (const auto& [check, member] : m_checks) check->setChecked(m_settings.*member != 0);
}

void CVsmPrcPage::Store() {
    for (const auto& [check, member] : m_checks) m_settings.*member = check->isChecked() ? 1 : 0;
}

// --- Интерфейс ---------------------------------------------------------------

CVsmIntPage::CVsmIntPage(Settings& settings, QWidget* parent)
    : CPropPage(UiText(kShellPageInterface), parent), m_settings(settings) {
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(UiText(kShellLanguage), this);
    m_language = new QComboBox(this);
    m_language->addItem(UiText(kShellLanguageRus));
    m_language->addItem(UiText(kShellLanguageEnu));
    label->setBuddy(m_language);
    row->addWidget(label);
    row->addWidget(m_language, 1);
    column->addLayout(row);
    // The activated signal comes only from a user's choice, not from setCurrentIndex, so Load does
    // not trigger it. It is also sent when the user picks the current item again, which then
    // counts as a choice.
    connect(m_language, &QComboBox::activated, this, [this] { m_languageChosen = true; });
    const std::pair<unsigned, int Settings::*> checks[] = {
        {kShellSplashW, &Settings::SplashW}, {kShellMinimize, &Settings::Minimize},
        {kShellSysTray, &Settings::SysTray}, {kShellSavePos, &Settings::SavePos},
        {kShellSaveMdi, &Settings::SaveMDI}, {kShellMaxiMdi, &Settings::MaxiMDI},
    };
    for (const auto& [text, member] : checks)
        m_checks.emplace_back(AddCheck(column, text, this), member);
    column->addStretch(1);
}

void CVsmIntPage::Load() {
    const QString stored = QString::fromStdString(m_settings.LangID);
    // The combo box selected its first item while being filled. Without this reset, an unknown
    // stored language would be displayed as that item.
    m_language->setCurrentIndex(-1);
    // Every text starts with the empty string, so without the check an empty value would select
    // the first language.
    for (int i = 0; i < m_language->count() && !stored.isEmpty(); ++i) {
        if (m_language->itemText(i).startsWith(stored, Qt::CaseInsensitive)) {
            m_language->setCurrentIndex(i);
            break;
        }
    }
    // Each Load starts afresh: only a choice made after it lets Store change LangID.
    m_languageChosen = false;
    for (const auto& [check, member] : m_checks) check->setChecked(m_settings.*member != 0);
}

// A chosen item gives its first three characters ("RUS", "ENU"); without a
// choice the stored value stays, whatever it is.
void CVsmIntPage::Store() {
    if (m_languageChosen && m_language->currentIndex() >= 0)
        m_settings.LangID = m_language->currentText().left(3).toStdString();
    for (const auto& [check, member] : m_checks) m_settings.*member = check->isChecked() ? 1 : 0;
}

// The sheet becomes the Qt parent of the new pages, so they need no explicit delete. All of them
// refer to the same record, and a Store on one page leaves the members edited by the others alone.
void AddSettingsPages(CPropDlg& sheet, Settings& settings) {
    sheet.AddPage(new CVsmOptPage(settings, &sheet));
    sheet.AddPage(new CVsmExcPage(settings, &sheet));
    sheet.AddPage(new CVsmPrcPage(settings, &sheet));
    sheet.AddPage(new CVsmIntPage(settings, &sheet));
}

}  // namespace vesmar
