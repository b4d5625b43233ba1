// CVsmCmdPage: the commands page of the job sheet, once for the table and
// once for the subtable. Shows the commands text as a grid of commands with
// their events and writes it back in event order.
#pragma once

#include <string>
#include <vector>

#include "app/PropDlg.h"
#include "ui/CommandRows.h"

class QPushButton;

namespace vesmar {

class CEditGrid;

class CVsmCmdPage : public CPropPage {
    Q_OBJECT

public:
    // `tabText`: " Команды приемника " or " Команды субтаблицы ".
    explicit CVsmCmdPage(const QString& tabText, QWidget* parent = nullptr);

    void SetCommands(const std::string& text);
    // The commands text; the given one while the page was never shown.
    std::string Commands() const { return m_text; }

    // Ends the cell edit, checks the focused row and writes the commands
    // text; false (the user told why) keeps the page.
    bool LeavePage();

    // The grid is filled when the page is first shown; the text is written
    // when it is left.
    void Load() override {}
    bool CanLeave() override { return LeavePage(); }
    void Store() override {}

    CEditGrid* Grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillGrid();
    std::vector<CommandRow> GridRows() const;
    void SetFieldEditable(int row);
    bool CheckRow(int row);

    CEditGrid* m_grid;
    QPushButton* m_add;
    QPushButton* m_insert;
    QPushButton* m_delete;
    std::string m_text;
    std::vector<CommandRow> m_loadedRows;
    bool m_shown = false;
};

}  // namespace vesmar
