/*
 * Shows one pipeline as a form and keeps the form in step with a CCardModel. ShowModel copies the
 * model into the widgets and TakeFields copies them back, except for parameters and jobs, which
 * the actions change in the model directly; so TakeFields has to run before the model is loaded or
 * saved. User edits set the two changed flags, and CloseCheck reads them to decide whether to
 * save, ask or go on. Commands from the menu or the keys pass through RunCommand, where the
 * remembered focus of the job list chooses between jobs and the pipeline.
 */
#include "ui/CardPPLView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "app/FileDialogs.h"
#include "app/Icons.h"
#include "app/MainFrame.h"
#include "app/UiText.h"
#include "res/CardTexts.h"
#include "res/ErrorText.h"
#include "res/TextIds.h"
#include "ui/DataSources.h"
#include "ui/FormLabels.h"
#include "ui/JobSheet.h"
#include "ui/ParametersDialog.h"
#include "ui/PipelineList.h"
#include "ui/Warning.h"

namespace vesmar {
namespace {

constexpr unsigned kErrorFileNotFound = 20;

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// "Display|pattern|Display|pattern||" as the filters of a file dialog.
QStringList FileFilters(const QString& text) {
    // Only the display halves are kept, since Qt reads the patterns from the parentheses in them.
    // "Pipelines (*.ppl)|*.ppl||" splits into four parts: part 0 is taken, part 2 is empty and
    // skipped, and one filter results.
    QStringList filters;
    const QStringList parts = text.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            filters << parts[i];
    }
    return filters;
}

QString SchemeText(int scheme) {
    // A scheme that is neither kCopy nor kComplex is shown as columns, so a job row has a text for
    // every number.
    switch (scheme) {
        case kCopy:
            return UiText(kTextSchemeCopy);
        case kComplex:
            return UiText(kTextSchemeComplex);
        default:
            return UiText(kTextSchemeColumns);
    }
}

}  // namespace

CCardPPLView::CCardPPLView(const QString& frameTitle, QWidget* parent)
    : QWidget(parent), m_frameTitle(frameTitle) {
    setObjectName(QStringLiteral("CCardPPLView"));
    BuildForm();
    setWindowTitle(m_frameTitle);
}

void CCardPPLView::BuildForm() {
    // The widgets are made first, because the labels need them as buddies and the tab order and
    // connections need them to exist. Later code fills the fields through setters, which do not
    // emit textEdited or activated, so showing a pipeline does not mark it as changed.
    auto label = [this](unsigned id, QWidget* buddy) { return BuddyLabel(id, buddy, this); };
    auto dots = [this](unsigned accessible) {
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setAccessibleName(UiText(accessible));
        button->setToolTip(UiText(accessible));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };

    m_file = new QLineEdit(this);
    m_chooseFile = dots(kCardChooseFile);
    m_type = new QComboBox(this);
    m_type->addItems({UiText(kTextTypeTransfer), UiText(kTextTypeImport), UiText(kTextTypeExport)});
    m_name = new QLineEdit(this);
    m_parameters = new QLineEdit(this);
    // The text changes only through EditParameters, which writes to the model itself; this is why
    // TakeFields does not read this field.
    m_parameters->setReadOnly(true);
    m_editParameters = dots(kCardEditParameters);

    auto makeRow = [this](unsigned uid, unsigned pwd, unsigned other) {
        ConnectRow row;
        row.Dsn = new QComboBox(this);
        row.Dsn->setEditable(true);
        // Without this, pressing Enter in the box would add the typed text to the list of data
        // sources.
        row.Dsn->setInsertPolicy(QComboBox::NoInsert);
        row.Uid = new QLineEdit(this);
        // The visible user and password labels are the same in both rows; the accessible names
        // tell source from destination.
        row.Uid->setAccessibleName(UiText(uid));
        row.Pwd = new QLineEdit(this);
        row.Pwd->setEchoMode(QLineEdit::Password);
        row.Pwd->setAccessibleName(UiText(pwd));
        row.Other = new QLineEdit(this);
        row.Other->setAccessibleName(UiText(other));
        return row;
    };
    m_source = makeRow(kCardSourceUid, kCardSourcePwd, kCardSourceOther);
    m_dest = makeRow(kCardDestUid, kCardDestPwd, kCardDestOther);

    m_jobs = new QTreeWidget(this);
    m_jobs->setColumnCount(2);
    m_jobs->setHeaderLabels({UiText(kCardJobNameHeading), UiText(kCardJobSchemeHeading)});
    m_jobs->setRootIsDecorated(false);
    m_jobs->setSelectionMode(QAbstractItemView::SingleSelection);
    m_jobs->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_jobs->setAllColumnsShowFocus(true);
    m_jobs->setAccessibleName(UiText(kCardJobList));
    // FitJobColumns sets the width of both columns, so the header must not stretch the last one by
    // itself.
    m_jobs->header()->setStretchLastSection(false);
    m_jobs->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: focus events arrive at the tree itself, resize events at its
    // viewport.
    m_jobs->installEventFilter(this);
    m_jobs->viewport()->installEventFilter(this);

    auto button = [this](unsigned text, const QIcon& icon) {
        auto* b = new QPushButton(icon, UiText(text), this);
        b->setAccessibleName(AccessibleText(b->text()));
        return b;
    };
    m_ok = button(kCardOk, OkIcon());
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_save = button(kCardSave, CommandIcon(kCmdRowSave));
    m_cancel = button(kCardCancel, CommandIcon(kCmdRowClose));
    m_add = button(kCardAdd, CommandIcon(kCmdRowAdd));
    m_insert = button(kCardInsert, InsertRowIcon());
    m_edit = button(kCardEdit, CommandIcon(kCmdRowEdit));
    m_delete = button(kCardDelete, CommandIcon(kCmdRowDelete));

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(label(kCardFileLabel, m_file), r, 0);
    grid->addWidget(m_file, r, 1, 1, 5);
    grid->addWidget(m_chooseFile, r++, 6);
    grid->addWidget(label(kCardTypeLabel, m_type), r, 0);
    grid->addWidget(m_type, r++, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(label(kCardNameLabel, m_name), r, 0);
    grid->addWidget(m_name, r++, 1, 1, 6);
    grid->addWidget(label(kCardParametersLabel, m_parameters), r, 0);
    grid->addWidget(m_parameters, r, 1, 1, 5);
    grid->addWidget(m_editParameters, r++, 6);
    auto addRow = [&](unsigned title, const ConnectRow& row) {
        grid->addWidget(label(title, row.Dsn), r, 0);
        grid->addWidget(row.Dsn, r, 1);
        auto* uidLabel = new QLabel(UiText(kCardUidLabel), this);
        uidLabel->setBuddy(row.Uid);
        grid->addWidget(uidLabel, r, 2);
        grid->addWidget(row.Uid, r, 3);
        auto* pwdLabel = new QLabel(UiText(kCardPwdLabel), this);
        pwdLabel->setBuddy(row.Pwd);
        grid->addWidget(pwdLabel, r, 4);
        grid->addWidget(row.Pwd, r++, 5, 1, 2);
        auto* otherLabel = new QLabel(UiText(kCardOtherLabel), this);
        otherLabel->setBuddy(row.Other);
        grid->addWidget(otherLabel, r, 0);
        grid->addWidget(row.Other, r++, 1, 1, 6);
    };
    addRow(kCardSourceLabel, m_source);
    addRow(kCardDestLabel, m_dest);
    grid->addWidget(m_jobs, r, 0, 1, 7);
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);

    // The buttons keep their place at the right edge: OK, "Запись" and
    // "Отмена" at the top, the job buttons beside the job list.
    grid->addWidget(m_ok, 0, 7);
    grid->addWidget(m_save, 1, 7);
    grid->addWidget(m_cancel, 2, 7);
    auto* jobButtons = new QVBoxLayout;
    jobButtons->addWidget(m_add);
    jobButtons->addWidget(m_insert);
    jobButtons->addWidget(m_edit);
    jobButtons->addWidget(m_delete);
    jobButtons->addStretch(1);
    grid->addLayout(jobButtons, r, 7);
    grid->setColumnMinimumWidth(6, 0);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);

    // Top to bottom, then the buttons at the right.
    QWidget* order[] = {
        m_file,       m_chooseFile, m_type,       m_name,         m_parameters, m_editParameters,
        m_source.Dsn, m_source.Uid, m_source.Pwd, m_source.Other, m_dest.Dsn,   m_dest.Uid,
        m_dest.Pwd,   m_dest.Other, m_jobs,       m_add,          m_insert,     m_edit,
        m_delete,     m_ok,         m_save,       m_cancel};
    // Links neighbours in pairs, 21 links for 22 widgets. Without it Tab would follow the order of
    // creation, in which OK comes before the job buttons.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

    // Change tracking: only what the user does counts.
    connect(m_file, &QLineEdit::textEdited, this, [this] {
        // Remembers that the name came from the keyboard and has yet to be checked against the
        // folder. It stays set until TypedFileName runs or the name is replaced or saved.
        m_fileTyped = true;
        EntryChanged();
    });
    connect(m_file, &QLineEdit::editingFinished, this, [this] {
        // editingFinished can also come when the user only leaves the field, so the flag keeps an
        // untouched name from reloading the file. A new pipeline may name a file that does not
        // exist yet and is not checked.
        if (m_fileTyped && !m_model.IsNew)
            TypedFileName();
    });
    connect(m_name, &QLineEdit::textEdited, this, [this] { EntryChanged(); });
    connect(m_type, &QComboBox::activated, this, [this] { EntryChanged(); });
    for (const ConnectRow* row : {&m_source, &m_dest}) {
        // An editable combo box needs both signals: activated for a pick from the list, textEdited
        // of its line edit for typing.
        connect(row->Dsn, &QComboBox::activated, this, [this] { ContentChanged(); });
        connect(row->Dsn->lineEdit(), &QLineEdit::textEdited, this, [this] { ContentChanged(); });
        for (QLineEdit* edit : {row->Uid, row->Pwd, row->Other})
            connect(edit, &QLineEdit::textEdited, this, [this] { ContentChanged(); });
    }

    connect(m_chooseFile, &QToolButton::clicked, this, &CCardPPLView::ChooseFile);
    connect(m_editParameters, &QToolButton::clicked, this, &CCardPPLView::EditParameters);
    connect(m_ok, &QPushButton::clicked, this, [this] { Close(false); });
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Close(true); });
    auto jobButton = [this](QPushButton* b, std::function<void()> action) {
        // The action is copied into the slot because the parameter is gone once BuildForm returns.
        // A click can take the focus from the list and clear m_jobListFocus, so the flag is set
        // again before the action and the focus goes back to the list after it.
        connect(b, &QPushButton::clicked, this, [this, action] {
            m_jobListFocus = true;
            action();
            m_jobs->setFocus();
        });
    };
    jobButton(m_add, [this] { AddJob(false); });
    jobButton(m_insert, [this] { AddJob(true); });
    jobButton(m_edit, [this] { EditJob(); });
    jobButton(m_delete, [this] { DeleteJob(); });
    connect(m_jobs, &QTreeWidget::itemDoubleClicked, this, [this] {
        m_jobListFocus = true;
        EditJob();
    });
    connect(m_jobs, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QPoint global = m_jobs->viewport()->mapToGlobal(pos);
        emit JobMenuRequested(global);
        // The third menu of the main window: "Действия".
        CMainFrame* frame = CMainFrame::Instance();
        if (!frame)
            return;
        const QList<QAction*> menus = frame->menuBar()->actions();
        if (menus.size() > 2 && menus[2]->menu())
            menus[2]->menu()->exec(global);
    });

    // The card's keys, for a card shown without the main window, whose
    // menu has these keys otherwise.
    if (CMainFrame::Instance())
        return;
    // Qt treats the same active shortcut on two actions as ambiguous and triggers neither, which
    // is one more reason to add these keys only when the main window is absent.
    struct Key {
        unsigned Command;
        QKeySequence Sequence;
    };
    for (const Key& key :
         {Key{kCmdRowAdd, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
          Key{kCmdRowEdit, QKeySequence(Qt::Key_F4)},
          Key{kCmdRowDelete, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
          Key{kCmdRowRefresh, QKeySequence(Qt::Key_F2)}, Key{kCmdRowSave, QKeySequence(Qt::Key_F3)},
          Key{kCmdRowClose, QKeySequence(Qt::CTRL | Qt::Key_F4)}}) {
        auto* action = new QAction(this);
        action->setShortcut(key.Sequence);
        // The keys work while the focus is in the card or one of its children, so two open cards
        // do not answer the same key.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Copied, because key refers into a temporary list that no longer exists when the action
        // is triggered.
        const unsigned command = key.Command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        addAction(action);
    }
}

// ---- Messages of the list and the frame ----

void CCardPPLView::SetNew(bool isNew) {
    // Sets the state and the title only; the fields keep their contents, unlike in NewPipeline. A
    // new card has both flags set, so that Save writes the file and the entry even if nothing is
    // typed, and the index -1 makes the store add an entry.
    m_model.IsNew = isNew;
    if (isNew) {
        m_model.EntryChanged = true;
        m_model.ContentChanged = true;
        m_model.EntryIndex = -1;
        SetTitle(m_frameTitle + UiText(kCardNewTitle));
    } else {
        m_model.EntryChanged = false;
        m_model.ContentChanged = false;
        SetTitle(m_frameTitle);
    }
}

void CCardPPLView::SetEntry(const std::optional<_PPL>& entry) {
    // The entry goes into the model and the widgets alike, because Refresh calls TakeFields, which
    // would otherwise put the old texts back over it. Without an entry the pipeline shown is just
    // read again.
    if (entry) {
        m_model.EntryIndex = entry->Index;
        m_model.Type = entry->Type;
        m_model.File = entry->File;
        m_model.Name = entry->Name;
        // A type outside 0 to 2 is shown as the first one, and the next TakeFields puts that 0
        // into the model.
        m_type->setCurrentIndex(entry->Type >= 0 && entry->Type <= 2 ? entry->Type : 0);
        m_file->setText(FromStd(entry->File));
        m_name->setText(FromStd(entry->Name));
        m_fileTyped = false;
    }
    Refresh();
}

bool CCardPPLView::MayClose() {
    // A box or dialog of the card is still running its own loop and will return into the card, so
    // closing is refused until it has ended.
    if (HasOpenDialog(this)) {
        QApplication::beep();
        return false;
    }
    return CloseCheck(true);
}

void CCardPPLView::LoadEntry(const _PPL* entry) {
    if (entry)
        SetEntry(*entry);
    else
        SetEntry(std::nullopt);
}

// ---- Commands ----

bool CCardPPLView::HandlesCommand(unsigned command) const {
    switch (command) {
        case kCmdRowAdd:
        case kCmdRowRefresh:
        case kCmdRowSave:
        case kCmdRowEdit:
        case kCmdRowDelete:
        case kCmdRowClose:
            return true;
        default:
            return false;
    }
}

bool CCardPPLView::CommandEnabled(unsigned) const {
    // Commands stay enabled whatever has the focus; RunCommand does nothing for edit and delete
    // outside the job list.
    return true;
}

void CCardPPLView::RunCommand(unsigned command) {
    // The flag covers the time when a menu is open and the list itself has no focus. Outside the
    // list, adding starts a new pipeline, while editing and deleting have nothing to act on.
    const bool jobs = m_jobListFocus || m_jobs->hasFocus();
    switch (command) {
        case kCmdRowAdd:
            if (jobs)
                AddJob(false);
            else
                NewPipeline();
            break;
        case kCmdRowRefresh:
            Refresh();
            break;
        case kCmdRowSave:
            Save();
            break;
        case kCmdRowEdit:
            if (jobs)
                EditJob();
            break;
        case kCmdRowDelete:
            if (jobs)
                DeleteJob();
            break;
        case kCmdRowClose:
            Close(true);
            break;
        default:
            break;
    }
}

// ---- Events ----

bool CCardPPLView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_jobs) {
        if (event->type() == QEvent::FocusIn) {
            m_jobListFocus = true;
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu does not take the list's focus away for the job commands;
            // another window does (the list window's "Добавить" is a new
            // pipeline).
            if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
                m_jobListFocus = false;
        }
    } else if (watched == m_jobs->viewport() && event->type() == QEvent::Resize) {
        // The viewport also changes width when a scroll bar appears, without any resize of the
        // card, so resizeEvent alone would not be enough.
        FitJobColumns();
    }
    // The filter only watches: the events go on to the list, which still needs them.
    return QWidget::eventFilter(watched, event);
}

void CCardPPLView::showEvent(QShowEvent* event) {
    // The data sources are listed once, at the first show, and not again when the card is hidden
    // and shown.
    if (!m_sourcesListed) {
        m_sourcesListed = true;
        FillDataSources();
    }
    QWidget::showEvent(event);
}

void CCardPPLView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitJobColumns();
}

void CCardPPLView::FitJobColumns() {
    const int width = m_jobs->viewport()->width();
    // The second column gets the remainder and not its own fifth, so rounding loses no pixel: a
    // width of 303 gives 242 and 61.
    m_jobs->setColumnWidth(0, width * 4 / 5);
    m_jobs->setColumnWidth(1, width - width * 4 / 5);
}

void CCardPPLView::FillDataSources() {
    for (QComboBox* combo : {m_source.Dsn, m_dest.Dsn}) {
        // Adding items to an empty combo box selects the first one and overwrites the edit text,
        // so the text is kept aside and put back after the sort.
        const QString typed = combo->currentText();
        for (const std::string& name : ListDataSources()) combo->addItem(FromStd(name));
        combo->model()->sort(0);
        combo->setEditText(typed);
    }
}

// ---- Model and form ----

void CCardPPLView::ShowModel() {
    // Nothing is read back here, so widget texts not yet passed to TakeFields are lost.
    m_file->setText(FromStd(m_model.File));
    m_type->setCurrentIndex(m_model.Type >= 0 && m_model.Type <= 2 ? m_model.Type : 0);
    m_name->setText(FromStd(m_model.Name));
    m_parameters->setText(FromStd(m_model.Parameters));
    // Shows the start of a long text; setText leaves the cursor at the end.
    m_parameters->setCursorPosition(0);
    for (auto [row, fields] : {std::pair{&m_source, &m_model.Source}, {&m_dest, &m_model.Dest}}) {
        row->Dsn->setEditText(FromStd(fields->Dsn));
        row->Uid->setText(FromStd(fields->Uid));
        row->Pwd->setText(FromStd(fields->Pwd));
        row->Other->setText(FromStd(fields->Other));
    }
    m_jobs->clear();
    for (int i = 0; i < static_cast<int>(m_model.Jobs.size()); ++i) {
        // The item is appended to the tree, which owns it, so it has index i when FillJobRow looks
        // it up.
        new QTreeWidgetItem(m_jobs);
        FillJobRow(i);
    }
    if (!m_model.Jobs.empty())
        FocusJob(0);
}

void CCardPPLView::TakeFields() {
    // The hidden part and the key flags of the rows are not in the form and stay as loaded, so an
    // untouched row still compares equal to its loaded string.
    m_model.File = m_file->text().toStdString();
    m_model.Type = m_type->currentIndex();
    m_model.Name = m_name->text().toStdString();
    for (auto [row, fields] : {std::pair{&m_source, &m_model.Source}, {&m_dest, &m_model.Dest}}) {
        fields->Dsn = row->Dsn->currentText().toStdString();
        fields->Uid = row->Uid->text().toStdString();
        fields->Pwd = row->Pwd->text().toStdString();
        fields->Other = row->Other->text().toStdString();
    }
}

void CCardPPLView::FillJobRow(int row) {
    // Row n of the tree is Jobs[n] of the model. Every insert and delete has to change both, or
    // jobs would be shown and edited under the wrong row.
    QTreeWidgetItem* item = m_jobs->topLevelItem(row);
    const _VSM_INFO& job = m_model.Jobs[row];
    item->setText(0, FromStd(job.Name));
    item->setText(1, SchemeText(job.Schema));
}

void CCardPPLView::FocusJob(int row) {
    // A row out of range gives null and leaves the selection as it is.
    QTreeWidgetItem* item = m_jobs->topLevelItem(row);
    if (!item)
        return;
    m_jobs->setCurrentItem(item);
    item->setSelected(true);
    m_jobs->scrollToItem(item);
}

void CCardPPLView::Load() {
    CCardModel::Failure failure;
    const bool loaded = m_model.Load(failure);
    // The form is filled even after a failure, and before the box opens, so that it shows the
    // emptied model and not the previous pipeline.
    ShowModel();
    if (!loaded)
        Warn(FromStd(failure.Text));
}

void CCardPPLView::SetTitle(const QString& title) {
    setWindowTitle(title);
    // A card inside a subwindow of the main window passes its title on to that frame; a card shown
    // alone has only its own.
    if (QWidget* frame = parentWidget();
        frame && frame->isWindow() == false && frame->inherits("QMdiSubWindow"))
        frame->setWindowTitle(title);
}

void CCardPPLView::Warn(const QString& text) {
    ShowWarning(this, text, m_frameTitle);
}

void CCardPPLView::EntryChanged() {
    // Taken before the flag is set, so the title changes only at the first edit. A new pipeline
    // keeps its own title.
    const bool clean = !m_model.EntryChanged && !m_model.ContentChanged;
    m_model.EntryChanged = true;
    if (clean && !m_model.IsNew)
        SetTitle(m_frameTitle + UiText(kCardChangedTitle));
}

void CCardPPLView::ContentChanged() {
    const bool clean = !m_model.EntryChanged && !m_model.ContentChanged;
    m_model.ContentChanged = true;
    if (clean && !m_model.IsNew)
        SetTitle(m_frameTitle + UiText(kCardChangedTitle));
}

// ---- Actions ----

void CCardPPLView::Refresh() {
    if (m_model.IsNew)
        return;
    // Ends here if the user cancels or the save fails, so that reloading does not throw the edits
    // away.
    if (!CloseCheck(true))
        return;
    SetTitle(m_frameTitle);
    // Load takes the path from the model's file name, so the form has to be read first. The flags
    // are reset last because the model's Load does not clear them.
    TakeFields();
    Load();
    m_model.IsNew = false;
    m_model.EntryChanged = false;
    m_model.ContentChanged = false;
}

bool CCardPPLView::TypedFileName() {
    // Cleared first: the warning below takes the focus from the field, and the editingFinished
    // this can cause must not start the check again.
    m_fileTyped = false;
    const QString typed = m_file->text();
    const std::string path = AppSettings().DirPpl + typed.toStdString();
    if (QFileInfo(FromStd(path)).isFile()) {
        m_model.File = typed.toStdString();
        TakeFields();
        Load();
        return true;
    }
    // The model still has the last accepted name, and the field goes back to it. This works only
    // while TakeFields has not yet copied the typed name over it.
    m_file->setText(FromStd(m_model.File));
    m_file->setModified(false);
    Warn(FromStd(GetErrorText(kErrorFileNotFound, path)));
    return false;
}

void CCardPPLView::ChooseFile() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("ppl"));
    dialog.setNameFilters(FileFilters(UiText(kCardFileFilter)));
    dialog.setDirectory(FromStd(AppSettings().DirPpl));
    dialog.setOption(QFileDialog::ReadOnly, false);
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The card works on DirPpl + name, whatever folder the file was in.
    m_file->setText(QFileInfo(dialog.selectedFiles().first()).fileName());
    // The name was picked and not typed, so leaving the field must not check and load it a second
    // time.
    m_fileTyped = false;
    TakeFields();
    Load();
    EntryChanged();
}

void CCardPPLView::EditParameters() {
    CVsmParmDlg dialog(m_model.Parameters, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Accepting the dialog counts as a change even when the text is the same; cancelling leaves
    // the model as it was.
    m_model.Parameters = dialog.Parameters();
    m_parameters->setText(FromStd(m_model.Parameters));
    m_parameters->setCursorPosition(0);
    ContentChanged();
}

bool CCardPPLView::Save() {
    TakeFields();
    if (!m_model.EntryChanged && !m_model.ContentChanged)
        return true;
    CCardModel::Failure failure;
    if (!m_model.Save(failure)) {
        // Code 10 means the file name is missing and 9 the pipeline name; a write error belongs to
        // no field, so the focus stays where it is.
        QWidget* field = failure.Code == 10 ? m_file : failure.Code == 9 ? m_name : nullptr;
        if (field)
            field->setFocus();
        Warn(FromStd(failure.Text));
        // The box had the focus while it was open, so the field is given it once more.
        if (field)
            field->setFocus();
        return false;
    }
    // The rows as written (a key the string now holds is its own).
    for (auto [row, fields] : {std::pair{&m_source, &m_model.Source}, {&m_dest, &m_model.Dest}})
        row->Other->setText(FromStd(fields->Other));
    // The file name is the saved one now, typed or not.
    m_fileTyped = false;
    // Sent only after a successful write, when the entry already has the index the store gave it.
    emit EntrySaved(m_model.Entry());
    SetTitle(m_frameTitle);
    return true;
}

bool CCardPPLView::CloseCheck(bool withQuestion) {
    // Has to come before TakeFields, which would overwrite the last accepted file name. A name
    // without a file stops the caller, since the user has just been warned.
    if (m_fileTyped && !m_model.IsNew && !TypedFileName())
        return false;
    TakeFields();
    if (!m_model.EntryChanged && !m_model.ContentChanged)
        return true;
    if (withQuestion) {
        const auto answer = QMessageBox::question(
            this, m_frameTitle, UiText(kCardSaveChanges),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape ||
            answer == QMessageBox::NoButton)
            return false;
        if (answer == QMessageBox::No) {
            // The answer No drops the changes by clearing the flags only; the form keeps the edits
            // until the caller reloads or closes the card.
            m_model.EntryChanged = false;
            m_model.ContentChanged = false;
            return true;
        }
    }
    Save();
    // The flags decide, so a save that wrote the file but not the entry still holds the card back.
    return !m_model.EntryChanged && !m_model.ContentChanged;
}

void CCardPPLView::Close(bool withQuestion) {
    // Its buttons can be pressed behind a box or a dialog of its own (a
    // screen reader ignores modality); the card stays until that returns.
    if (HasOpenDialog(this)) {
        QApplication::beep();
        return;
    }
    if (!CloseCheck(withQuestion))
        return;
    // The signal goes out in any case; the frame is closed only when the card sits in a
    // CChildFrame, as the cast gives null for other parents.
    emit CloseRequested();
    // Checked already: the frame must not ask again.
    if (auto* frame = qobject_cast<CChildFrame*>(parentWidget()))
        frame->CloseWithoutCheck();
}

void CCardPPLView::NewPipeline() {
    // The current pipeline is saved without a question, and a failed save keeps it on the card.
    if (!CloseCheck(false))
        return;
    // MakeNew keeps the users and passwords of the model, so the ones in the form are taken over
    // first and appear again in the new pipeline.
    TakeFields();
    m_model.MakeNew();
    m_fileTyped = false;
    ShowModel();
    SetTitle(m_frameTitle + UiText(kCardNewTitle));
}

// ---- Jobs ----

bool CCardPPLView::OpenJobSheet(_VSM_INFO& job, bool isNew) {
    // The job sheet gets the connections as they stand in the form now, saved or not.
    TakeFields();
    return EditJobInSheet(this, job, m_model.SourceConnect(), m_model.DestConnect(), isNew);
}

void CCardPPLView::AddJob(bool insert) {
    _VSM_INFO job;
    if (!OpenJobSheet(job, true))
        return;
    int row = static_cast<int>(m_model.Jobs.size());
    // Inserting puts the job before the current one, or first when there is none; adding puts it
    // last. With three jobs and row 1 current, inserting uses row 1 and moves the old one to 2,
    // while adding uses row 3.
    if (insert) {
        const int focused =
            m_jobs->currentItem() ? m_jobs->indexOfTopLevelItem(m_jobs->currentItem()) : -1;
        row = focused < 0 ? 0 : focused;
    }
    m_model.Jobs.insert(m_model.Jobs.begin() + row, job);
    m_jobs->insertTopLevelItem(row, new QTreeWidgetItem);
    FillJobRow(row);
    m_jobs->clearSelection();
    FocusJob(row);
    ContentChanged();
}

void CCardPPLView::EditJob() {
    QTreeWidgetItem* item = m_jobs->currentItem();
    if (!item)
        return;
    const int row = m_jobs->indexOfTopLevelItem(item);
    // The sheet works on a copy, so cancelling leaves the job in the model untouched.
    _VSM_INFO job = m_model.Jobs[row];
    if (!OpenJobSheet(job, false))
        return;
    m_model.Jobs[row] = job;
    FillJobRow(row);
    ContentChanged();
}

void CCardPPLView::DeleteJob() {
    QTreeWidgetItem* item = m_jobs->currentItem();
    if (!item)
        return;
    // The row is looked up before the item is deleted, since it is needed for the model and for
    // the new focus.
    const int row = m_jobs->indexOfTopLevelItem(item);
    if (QMessageBox::question(this, m_frameTitle, UiText(kCardDeleteQuestion),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    m_model.Jobs.erase(m_model.Jobs.begin() + row);
    // Deleting the item also takes it out of the tree, so the count below is already the new one.
    delete item;
    const int count = m_jobs->topLevelItemCount();
    if (count > 0) {
        m_jobs->clearSelection();
        // The job that moved up gets the focus, or the new last one if the last was deleted:
        // removing row 2 of three leaves a count of 2 and focuses row 1.
        FocusJob(row < count ? row : count - 1);
    }
    ContentChanged();
}

void InstallPipelineCard() {
    CListPPLView::SetCardFactory([](CListPPLView* list) -> QWidget* {
        auto* card = new CCardPPLView(UiText(kCardTitle));
        // The list may be destroyed before the card. The guarded pointer is then null and a later
        // save is simply not reported. With the card as context, the connection ends together with
        // the card.
        QPointer<CListPPLView> owner(list);
        QObject::connect(card, &CCardPPLView::EntrySaved, card, [owner](const _PPL& entry) {
            if (owner)
                owner->LoadEntry(&entry);
        });
        return card;
    });
}

}  // namespace vesmar
