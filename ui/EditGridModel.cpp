/*
 * Keeps the grid's columns, cell texts and read-only marks and answers the table view's questions
 * from them. m_columns and m_lists run in parallel by grid column, m_rows and m_readOnly by row,
 * so a change to one of a pair must be made to the other as well. Edits arrive through setData,
 * end in SetText and are announced with dataChanged. For display, data looks up a list cell's
 * stored code in the parsed entries of its column. Row numbers are computed from the position and
 * stored nowhere.
 */
#include "ui/EditGridModel.h"

#include <QApplication>
#include <QPalette>

#include "res/DialogTexts.h"
#include "app/UiText.h"

namespace vesmar {

// Each line is cut at its first tab: "Char\tA" gives display "Char" and code "A", while "A" alone
// serves as both.
std::vector<GridListEntry> ParseGridList(const QString& listText) {
    std::vector<GridListEntry> entries;
    // Splitting an empty text would yield one empty line, and so one blank entry.
    if (listText.isEmpty())
        return entries;
    for (const QString& line : listText.split(QLatin1Char('\n'))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            entries.push_back({line, line});
        else
            entries.push_back({line.left(tab), line.mid(tab + 1)});
    }
    return entries;
}

// When codes differ only in case, the first one wins.
int FindGridListCode(const std::vector<GridListEntry>& entries, const QString& code) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Code.compare(code, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

CEditGridModel::CEditGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // Even an empty set creates column 0, so the model has its number column from the start.
    SetColumns({});
}

void CEditGridModel::SetColumns(const std::vector<GridColumn>& columns) {
    beginResetModel();
    GridColumn number;
    number.Title = UiText(kGridNumberTitle);
    number.Width = 30;
    number.Align = Qt::AlignCenter;
    number.Kind = GridKind::ReadOnly;
    m_columns.assign(1, number);
    m_columns.insert(m_columns.end(), columns.begin(), columns.end());
    m_lists.clear();
    // Column 0 gets an empty entry list, which lets m_lists be indexed by grid column number.
    for (const GridColumn& column : m_columns) m_lists.push_back(ParseGridList(column.ListText));
    // The old rows cannot stay: their text lists are as long as the old column set.
    m_rows.clear();
    m_readOnly.clear();
    endResetModel();
}

// `col` is not checked and must exist. The stored codes stay untouched; the whole column is
// reported because their display texts may differ now.
void CEditGridModel::SetColumnList(int col, const QString& listText) {
    m_columns[col].ListText = listText;
    m_lists[col] = ParseGridList(listText);
    if (!m_rows.empty())
        emit dataChanged(index(0, col), index(int(m_rows.size()) - 1, col));
}

int CEditGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CEditGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CEditGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return col == 0 ? QString::number(row + 1) : DisplayText(row, col);
        case Qt::EditRole:
            // An editor gets the raw code of a list cell here, not its display text.
            return col == 0 ? QString::number(row + 1) : Text(row, col);
        case Qt::TextAlignmentRole:
            return int(m_columns[col].Align);
        case Qt::BackgroundRole:
            // The number column looks like the header it continues.
            if (col == 0)
                return QApplication::palette().button();
            return {};
        default:
            return {};
    }
}

// Read-only marks are not tested here; they act through flags, which tells the view whether a cell
// may be edited.
bool CEditGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() == 0 || role != Qt::EditRole)
        return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
}

QVariant CEditGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].Title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags CEditGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_columns[index.column()].Kind != GridKind::ReadOnly &&
        !ReadOnly(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// `row` must lie in 0..row count, where the count itself appends. Inserting at 1 into three rows
// gives four, and rows 2 and 3 are then reported for their new numbers.
void CEditGridModel::InsertRow(int row) {
    beginInsertRows({}, row, row);
    QStringList texts;
    // One empty text per data column keeps the [col - 1] access of Text and SetText in range.
    for (size_t c = 1; c < m_columns.size(); ++c) texts.append(QString());
    m_rows.insert(m_rows.begin() + row, texts);
    m_readOnly.insert(m_readOnly.begin() + row, QSet<int>());
    endInsertRows();
    // The numbers of the rows below change with their positions.
    if (row + 1 < int(m_rows.size()))
        emit dataChanged(index(row + 1, 0), index(rowCount() - 1, 0));
}

void CEditGridModel::RemoveRow(int row) {
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    m_readOnly.erase(m_readOnly.begin() + row);
    endRemoveRows();
    // `row` is now the position of the row that moved up; if the last row was removed, no number
    // changes.
    if (row < int(m_rows.size()))
        emit dataChanged(index(row, 0), index(rowCount() - 1, 0));
}

void CEditGridModel::RemoveAllRows() {
    beginResetModel();
    m_rows.clear();
    m_readOnly.clear();
    endResetModel();
}

// Texts start at grid column 1, so column 3 is found at index 2. Column 0 and positions outside
// the table give an empty text.
QString CEditGridModel::Text(int row, int col) const {
    if (row < 0 || row >= int(m_rows.size()) || col < 1 || col >= int(m_columns.size()))
        return {};
    return m_rows[row][col - 1];
}

QString CEditGridModel::DisplayText(int row, int col) const {
    const QString text = Text(row, col);
    if (col < 1 || col >= int(m_columns.size()) || m_columns[col].Kind != GridKind::List)
        return text;
    const int entry = FindGridListCode(m_lists[col], text);
    // A code missing from the list is shown as it is.
    return entry < 0 ? text : m_lists[col][entry].Display;
}

void CEditGridModel::SetText(int row, int col, const QString& text) {
    if (row < 0 || row >= int(m_rows.size()) || col < 1 || col >= int(m_columns.size()))
        return;
    m_rows[row][col - 1] = text;
    emit dataChanged(index(row, col), index(row, col));
}

void CEditGridModel::SetReadOnly(int row, int col, bool readOnly) {
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (readOnly)
        m_readOnly[row].insert(col);
    else
        m_readOnly[row].remove(col);
    emit dataChanged(index(row, col), index(row, col));
}

bool CEditGridModel::ReadOnly(int row, int col) const {
    // A row that does not exist counts as read-only, so it is never offered for editing.
    if (row < 0 || row >= int(m_rows.size()))
        return true;
    return m_readOnly[row].contains(col);
}

}  // namespace vesmar
