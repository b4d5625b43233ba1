// CVsmTabPage: the table page of the job sheet, once for the destination
// table and once for the subtable. Edits schema, table, process mode,
// condition and the field map (in the editing grid); the table list comes
// from the destination's catalog over a connection of the page's own.
#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "app/PropDlg.h"
#include "ui/FieldMapRows.h"
#include "ui/PageConnection.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vesmar {

class CEditGrid;

// The values of one table of a job.
struct TableValues {
    std::string Owner;
    std::string Table;
    int Process = 0;
    std::string Condition;
    std::string Columns;
};

// The table combo box: asks its owner for the list each time it drops down.
class CTableCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void AboutToDropDown();
};

class CVsmTabPage : public CPropPage {
    Q_OBJECT

public:
    // `tabText`: " Приемник " or " Субтаблица ".
    explicit CVsmTabPage(const QString& tabText, QWidget* parent = nullptr);

    // The values and the destination connection string; the controls take
    // them at Load.
    void SetValues(const TableValues& values, const std::string& destConnect);
    // The page's values as last stored (the given ones while never shown).
    TableValues Values() const { return m_values; }

    // Ends the cell edit, checks the focused row and writes the field map
    // text; false (the user told why) keeps the page.
    bool LeavePage();

    void Load() override;
    bool CanLeave() override { return LeavePage(); }
    void Store() override;

    CEditGrid* Grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillGrid();
    void FillTableList();
    std::vector<FieldMapRow> GridRows() const;
    void PutRow(int row, const FieldMapRow& values);
    void ApplySizeRuleToRow(int row);
    bool CheckRow(int row);
    void RefuseCell(int row, int column, const std::string& message);

    QLineEdit* m_owner;
    CTableCombo* m_table;
    QComboBox* m_process;
    QPlainTextEdit* m_condition;
    CEditGrid* m_grid;
    QPushButton* m_add;
    QPushButton* m_insert;
    QPushButton* m_delete;
    TableValues m_values;
    std::string m_connect;
    // The rows the field map text gave: while the grid holds them unchanged
    // the text is given back exactly as it came.
    std::vector<FieldMapRow> m_loadedRows;
    bool m_shown = false;
    CPageConnection m_connection;
};

}  // namespace vesmar
