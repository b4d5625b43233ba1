// CCardPPLView: the pipeline card, the editor of one registered pipeline in
// a child window. Edits the list entry (file, type, name) and the file's
// content (parameters, the two connections, the jobs); each job in the job
// sheet. The list and the frame talk to it through SetNew, IsNew, SetEntry
// and MayClose (the shell's questions of CChildView); after each save it
// announces the entry (EntrySaved), which InstallPipelineCard passes to the
// list that opened it.
#pragma once

#include <QWidget>
#include <optional>

#include "app/ChildFrame.h"
#include "app/CommandTarget.h"
#include "ui/CardModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace vesmar {

class CCardPPLView : public QWidget, public CChildView, public CommandTarget {
    Q_OBJECT

public:
    // `frameTitle`: the title of the card's frame at creation.
    explicit CCardPPLView(const QString& frameTitle, QWidget* parent = nullptr);

    // 1026: the card holds a new pipeline (true) or an existing one.
    void SetNew(bool isNew);
    // 1027.
    bool IsNew() const { return m_model.IsNew; }
    // 1028: takes the entry when given, then refreshes.
    void SetEntry(const std::optional<_PPL>& entry);
    // 1030 and the frame's close: the close check with question; true when
    // the card may close.
    bool MayClose();

    // CChildView: the same questions as the shell puts them.
    void SetNewPipeline(bool isNew) override { SetNew(isNew); }
    bool HoldsNewPipeline() const override { return IsNew(); }
    void LoadEntry(const _PPL* entry) override;
    bool MustStayOpen() override { return !MayClose(); }

    // The commands of the "Действия" menu: 32790 add, 32791 refresh, 32792
    // save, 32793 edit, 32794 delete, 32799 close.
    bool HandlesCommand(unsigned command) const override;
    bool CommandEnabled(unsigned command) const override;
    void RunCommand(unsigned command) override;

    const CCardModel& Model() const { return m_model; }

    // Actions; each as its button or key does.
    void Refresh();
    bool Save();
    void NewPipeline();
    void AddJob(bool insert);
    void EditJob();
    void DeleteJob();
    void ChooseFile();
    void EditParameters();

signals:
    // After each successful save: the entry record for the pipeline list.
    void EntrySaved(const vesmar::_PPL& entry);
    // The close check allowed the card to close: the frame closes it.
    void CloseRequested();
    // A right click on the job list (global position): the "Действия" popup.
    void JobMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildForm();
    void FillDataSources();
    void ShowModel();
    void TakeFields();
    void Load();
    bool TypedFileName();
    bool CloseCheck(bool withQuestion);
    void Close(bool withQuestion);
    void EntryChanged();
    void ContentChanged();
    void SetTitle(const QString& title);
    void Warn(const QString& text);
    void FillJobRow(int row);
    void FocusJob(int row);
    void FitJobColumns();
    bool OpenJobSheet(_VSM_INFO& job, bool isNew);

    CCardModel m_model;
    QString m_frameTitle;
    bool m_jobListFocus = false;
    bool m_sourcesListed = false;
    bool m_fileTyped = false;  // "Файл:" was typed into since the last load or save

    QLineEdit* m_file;
    QToolButton* m_chooseFile;
    QComboBox* m_type;
    QLineEdit* m_name;
    QLineEdit* m_parameters;
    QToolButton* m_editParameters;
    struct ConnectRow {
        QComboBox* Dsn;
        QLineEdit* Uid;
        QLineEdit* Pwd;
        QLineEdit* Other;
    };
    ConnectRow m_source;
    ConnectRow m_dest;
    QTreeWidget* m_jobs;
    QPushButton* m_ok;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_add;
    QPushButton* m_insert;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

// Makes the pipeline list open this card for "Добавить" and "Изменить",
// titled "Профиль", and hear of every entry it saves.
void InstallPipelineCard();

}  // namespace vesmar
