// CVsmParmDlg: edits the parameters text of a pipeline, one parameter per
// grid row (code, name, type, default value). The pipeline card passes its
// text in and takes Parameters() back after OK; on Cancel nothing changes.
#pragma once

#include <QDialog>
#include <string>

namespace vesmar {

class CEditGrid;

class CVsmParmDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVsmParmDlg(const std::string& parameters, QWidget* parent = nullptr);

    // The parameters text: the one given, or after OK the one rebuilt from
    // the rows ("type code(name)=value" items joined by ",", a line break
    // before an item that would make a line longer than 80 characters).
    const std::string& Parameters() const { return m_parameters; }

    // Shows the syntax warning of an unreadable text first, then the dialog.
    int exec() override;
    void accept() override;

private:
    bool CheckCell(int row, int col, const QString& text);
    bool CheckRow(int row);
    void Refuse(int row, int col, const QString& text);
    void AddRow(bool insert);
    void DeleteRow();
    void FocusAndEdit(int row, int col);

    std::string m_parameters;
    bool m_unreadable = false;
    CEditGrid* m_grid;
};

}  // namespace vesmar
