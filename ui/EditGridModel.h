// The table behind CEditGrid: the column descriptions, the stored cell texts
// of the data rows and the read-only marks of single cells. Column 0 holds no
// text: it shows the row's number, so numbers follow every insert and delete.
#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <utility>
#include <vector>

#include "ui/EditGrid.h"

namespace vesmar {

// One entry of a list column: what the drop-down shows and what the cell keeps.
struct GridListEntry {
    QString Display;
    QString Code;
};

// Splits a list text ("display\tcode" lines) into its entries.
std::vector<GridListEntry> ParseGridList(const QString& listText);
// The entry whose code equals `code` without regard to case, or -1.
int FindGridListCode(const std::vector<GridListEntry>& entries, const QString& code);

class CEditGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CEditGridModel(QObject* parent = nullptr);

    // Column 0 is prepended here.
    void SetColumns(const std::vector<GridColumn>& columns);
    const GridColumn& Column(int col) const { return m_columns[col]; }
    GridColumn& MutableColumn(int col) { return m_columns[col]; }
    void SetColumnList(int col, const QString& listText);
    const std::vector<GridListEntry>& ListEntries(int col) const { return m_lists[col]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void InsertRow(int row);
    void RemoveRow(int row);
    void RemoveAllRows();

    QString Text(int row, int col) const;
    QString DisplayText(int row, int col) const;
    void SetText(int row, int col, const QString& text);
    void SetReadOnly(int row, int col, bool readOnly);
    bool ReadOnly(int row, int col) const;

private:
    std::vector<GridColumn> m_columns;
    std::vector<std::vector<GridListEntry>> m_lists;  // by column
    std::vector<QStringList> m_rows;                  // texts of columns 1..n at [col - 1]
    std::vector<QSet<int>> m_readOnly;                // read-only columns of each row
};

}  // namespace vesmar
