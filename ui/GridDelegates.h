// The in-place editors of CEditGrid, one delegate per column kind. The grid
// itself decides when a text is stored (after the owner's check), so each
// delegate only makes its editor, fills it from the stored text and reads
// the edited text back.
#pragma once

#include <QStyledItemDelegate>
#include <QValidator>

#include "ui/EditGrid.h"

namespace vesmar {

// Accepts the texts a number cell may hold while it is typed: an optional
// sign (when allowed), at most `before` digits, and when `after` > 0 a "."
// with at most `after` digits. Anything else is refused as it is typed.
class CNumberValidator : public QValidator {
public:
    CNumberValidator(int before, int after, bool withSign, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    int m_before;
    int m_after;
    bool m_sign;
};

// Text formats of the date and time kinds.
QString GridDateTimeFormat(GridKind kind);

class CGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text the editor holds now, as the cell would store it.
    virtual QString EditorText(QWidget* editor) const = 0;
    // Selects the whole text of the editor.
    virtual void SelectAll(QWidget* editor) const;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
};

class CTextDelegate : public CGridDelegate {
    Q_OBJECT
public:
    CTextDelegate(bool multiLine, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QString EditorText(QWidget* editor) const override;
    void SelectAll(QWidget* editor) const override;

protected:
    // Tab and Backtab end a multi-line edit too: the standard filter leaves
    // them to a text edit, which would insert a tab.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool m_multiLine;
};

class CListDelegate : public CGridDelegate {
    Q_OBJECT
public:
    using CGridDelegate::CGridDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QString EditorText(QWidget* editor) const override;
    void SelectAll(QWidget*) const override {}
};

class CNumberDelegate : public CGridDelegate {
    Q_OBJECT
public:
    using CGridDelegate::CGridDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QString EditorText(QWidget* editor) const override;
};

// Date, time, or date and time, by the kind it is made for.
class CDateTimeDelegate : public CGridDelegate {
    Q_OBJECT
public:
    CDateTimeDelegate(GridKind kind, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QString EditorText(QWidget* editor) const override;
    void SelectAll(QWidget* editor) const override;

private:
    GridKind m_kind;
};

}  // namespace vesmar
