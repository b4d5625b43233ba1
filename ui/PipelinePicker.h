// CGetPPLDlg: the pipeline picker shown before a run started from the menu.
// It lists the names of the registered pipelines (AppSettings().Pipelines),
// all of them or those of one type, and gives the position of the chosen
// entry in that list.
#pragma once

#include <QDialog>

class QListWidget;

namespace vesmar {

class CGetPPLDlg : public QDialog {
    Q_OBJECT
public:
    // `typeFilter`: -1 every pipeline, 1 import pipelines, 2 export pipelines.
    // The entry whose file name equals PplImp (filter 1) or PplExp (filter 2)
    // exactly is preselected, otherwise the first one.
    explicit CGetPPLDlg(int typeFilter = -1, QWidget* parent = nullptr);

    // The index of the chosen entry in the registered list; -1 when none.
    int Chosen() const { return m_chosen; }

    void accept() override;

private:
    QListWidget* m_list;
    int m_chosen = -1;
};

}  // namespace vesmar
