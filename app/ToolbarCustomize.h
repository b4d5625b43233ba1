// The customise dialog of a toolbar: the buttons it may hold on the left,
// the buttons it holds (in order, with separators) on the right. The layout
// is kept in the settings store as command numbers ("0" a separator).
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QAction;
class QListWidget;
class QListWidgetItem;

namespace vesmar {

// "57600,57601,0,..." and back; unknown or malformed entries are dropped.
QString FormatToolbarLayout(const std::vector<unsigned>& layout);
std::vector<unsigned> ParseToolbarLayout(const QString& text);

class CToolbarCustomizeDlg : public QDialog {
    Q_OBJECT

public:
    // `available`: every command the bar may hold, with its action;
    // `current`: the bar's layout now; `defaults`: what "Сброс" restores.
    CToolbarCustomizeDlg(const QString& barTitle,
                         const std::vector<std::pair<unsigned, QAction*>>& available,
                         const std::vector<unsigned>& current, std::vector<unsigned> defaults,
                         QWidget* parent = nullptr);

    std::vector<unsigned> Layout() const;

    QListWidget* AvailableList() const { return m_available; }
    QListWidget* CurrentList() const { return m_current; }

private:
    QListWidgetItem* MakeItem(unsigned command) const;
    void Fill(const std::vector<unsigned>& layout);
    void AddChosen();
    void RemoveChosen();
    void Move(int step);

    std::vector<std::pair<unsigned, QAction*>> m_actions;
    std::vector<unsigned> m_defaults;
    QListWidget* m_available;
    QListWidget* m_current;
};

}  // namespace vesmar
