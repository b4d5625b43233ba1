/*
 * Supplies the cell editors of the grid: plain and multi-line text, drop-down list, number, and
 * date or time. For each edit createEditor builds the widget from the column's description,
 * setEditorData fills it from the model's EditRole, and EditorText reads it back as the text to
 * store. The shared setModelData passes that text to the model, so a delegate only has to supply
 * its own EditorText. The delegates keep no data of a cell; whatever belongs to one edit lives in
 * the editor widget.
 */
#include "ui/GridDelegates.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QtMath>

#include "ui/EditGridModel.h"

namespace vesmar {
namespace {

// Room between the cell's edge and the text of a multi-line editor.
constexpr int kEditorMargin = 1;

// Gives null for an index of another model, such as a proxy. The createEditor methods use the
// result directly, so their index must come straight from a CEditGridModel.
const CEditGridModel* GridModel(const QModelIndex& index) {
    return qobject_cast<const CEditGridModel*>(index.model());
}

}  // namespace

CNumberValidator::CNumberValidator(int before, int after, bool withSign, QObject* parent)
    : QValidator(parent), m_before(before), m_after(after), m_sign(withSign) {}

// Reads sign, digits, point and digits from left to right and answers only Invalid or Acceptable.
// With limits 3 and 2, "-123.45" passes and "1234" or "1.234" fails. Unfinished input such as an
// empty text, "-" or "1." is Acceptable too, so typing can go on.
QValidator::State CNumberValidator::validate(QString& input, int&) const {
    qsizetype i = 0;
    if (m_sign && i < input.size() &&
        (input[i] == QLatin1Char('-') || input[i] == QLatin1Char('+')))
        ++i;
    int before = 0;
    // isDigit also accepts the digits of other scripts; the test against 128 keeps to 0-9.
    while (i < input.size() && input[i].isDigit() && input[i].unicode() < 128) {
        ++i;
        ++before;
    }
    if (before > m_before)
        return Invalid;
    if (i == input.size())
        return Acceptable;
    if (m_after <= 0 || input[i] != QLatin1Char('.'))
        return Invalid;
    ++i;
    int after = 0;
    while (i < input.size() && input[i].isDigit() && input[i].unicode() < 128) {
        ++i;
        ++after;
    }
    if (after > m_after || i != input.size())
        return Invalid;
    return Acceptable;
}

// Used both to read the cell and to write it back, so an accepted text keeps its form. Kinds other
// than Date and Time get the full format.
QString GridDateTimeFormat(GridKind kind) {
    switch (kind) {
        case GridKind::Date:
            return QStringLiteral("dd.MM.yyyy");
        case GridKind::Time:
            return QStringLiteral("HH:mm");
        default:
            return QStringLiteral("dd.MM.yyyy HH:mm");
    }
}

// Handles line edits only; delegates with other editor widgets need their own version.
void CGridDelegate::SelectAll(QWidget* editor) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
}

void CGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    // The role must be EditRole, as the model's setData refuses any other.
    model->setData(index, EditorText(editor), Qt::EditRole);
}

CTextDelegate::CTextDelegate(bool multiLine, QObject* parent)
    : CGridDelegate(parent), m_multiLine(multiLine) {}

QWidget* CTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    const QString name = GridModel(index)->Column(index.column()).Title;
    if (m_multiLine) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setAccessibleName(name);
        // The cell is the editor's frame: no frame or margins of its own eat
        // the lines, and the row grows until every line of the text shows.
        edit->setFrameShape(QFrame::NoFrame);
        edit->document()->setDocumentMargin(kEditorMargin);
        // The view makes its editors children of its viewport, so the table is the parent's
        // parent.
        auto* view = qobject_cast<QTableView*>(parent ? parent->parentWidget() : nullptr);
        // The lambda can run after rows were inserted or removed, hence the persistent index, and
        // it checks that the view still exists.
        const auto grow = [edit, view = QPointer<QTableView>(view),
                           cell = QPersistentModelIndex(index)] {
            if (!view || !cell.isValid())
                return;
            // The plain text layout measures its size in lines; the blocks
            // know their heights in pixels.
            QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
            qreal text = 0;
            for (QTextBlock block = edit->document()->begin(); block.isValid();
                 block = block.next())
                text += layout->blockBoundingRect(block).height();
            // An empty text still needs the height of one line.
            text = qMax(text, qreal(edit->fontMetrics().lineSpacing()));
            // With blocks of 48 pixels in all, no frame and the grid shown, this is 48 + 2 + 0 + 1
            // = 51.
            const int needed = qCeil(text) + 2 * kEditorMargin + 2 * edit->frameWidth() +
                               (view->showGrid() ? 1 : 0);
            // The row only ever grows here; deleting lines does not shrink it. The editor is then
            // fitted to the enlarged cell.
            if (view->rowHeight(cell.row()) < needed) {
                view->setRowHeight(cell.row(), needed);
                edit->setGeometry(view->visualRect(cell));
            }
        };
        // Having the editor as context ends the connection and the pending timer with it.
        connect(edit->document()->documentLayout(),
                &QAbstractTextDocumentLayout::documentSizeChanged, edit, grow);
        // The first measurement waits for the event loop, when the editor has its text and its
        // place in the cell.
        QTimer::singleShot(0, edit, grow);
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAccessibleName(name);
    return edit;
}

void CTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        plain->setPlainText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
}

QString CTextDelegate::EditorText(QWidget* editor) const {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        return plain->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return {};
}

// A plain text editor would insert Tab as a character, so the key is caught here. Other keys,
// Enter among them, go on to the base class.
bool CTextDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QPlainTextEdit*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // The commit must come before the close, so that the text is taken from the editor
            // while it is still open. The hint then leads to the next or previous cell.
            emit commitData(editor);
            emit closeEditor(editor, key == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
            return true;
        }
    }
    return CGridDelegate::eventFilter(object, event);
}

void CTextDelegate::SelectAll(QWidget* editor) const {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
        plain->selectAll();
    else
        CGridDelegate::SelectAll(editor);
}

QWidget* CListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    auto* combo = new QComboBox(parent);
    combo->setAccessibleName(GridModel(index)->Column(index.column()).Title);
    // Items are added in list order, so an entry's number is also its combo index, which
    // setEditorData uses. The code travels as item data.
    for (const GridListEntry& entry : GridModel(index)->ListEntries(index.column()))
        combo->addItem(entry.Display, entry.Code);
    return combo;
}

void CListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QString code = index.data(Qt::EditRole).toString();
    const int entry = FindGridListCode(GridModel(index)->ListEntries(index.column()), code);
    if (entry >= 0) {
        combo->setCurrentIndex(entry);
    } else {
        // An unknown code stays what it is unless the user picks another.
        combo->insertItem(0, code, code);
        combo->setCurrentIndex(0);
    }
}

// The code comes from the chosen item, in the list's spelling: a cell holding "va" selects the
// entry with code "VA" and reads back as "VA".
QString CListDelegate::EditorText(QWidget* editor) const {
    return static_cast<QComboBox*>(editor)->currentData().toString();
}

QWidget* CNumberDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const {
    const GridColumn& column = GridModel(index)->Column(index.column());
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAccessibleName(column.Title);
    // The limits are copied when the editor is made, so a later change of the column affects the
    // next edit only. The editor owns the validator.
    edit->setValidator(
        new CNumberValidator(column.DigitsBefore, column.DigitsAfter, column.Signed, edit));
    return edit;
}

void CNumberDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

QString CNumberDelegate::EditorText(QWidget* editor) const {
    return static_cast<QLineEdit*>(editor)->text();
}

CDateTimeDelegate::CDateTimeDelegate(GridKind kind, QObject* parent)
    : CGridDelegate(parent), m_kind(kind) {}

QWidget* CDateTimeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    auto* edit = new QDateTimeEdit(parent);
    edit->setAccessibleName(GridModel(index)->Column(index.column()).Title);
    edit->setDisplayFormat(GridDateTimeFormat(m_kind));
    edit->setCalendarPopup(m_kind != GridKind::Time);
    return edit;
}

// A cell that is empty or does not match the format starts the editor at the current date and
// time.
void CDateTimeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = static_cast<QDateTimeEdit*>(editor);
    QDateTime value =
        QDateTime::fromString(index.data(Qt::EditRole).toString(), GridDateTimeFormat(m_kind));
    // A time has no date of its own, so today's is added: "07:30" becomes today at 07:30.
    // EditorText writes only the hours and minutes back.
    if (m_kind == GridKind::Time) {
        const QTime time =
            QTime::fromString(index.data(Qt::EditRole).toString(), GridDateTimeFormat(m_kind));
        value = time.isValid() ? QDateTime(QDate::currentDate(), time) : QDateTime();
    }
    if (!value.isValid())
        value = QDateTime::currentDateTime();
    edit->setDateTime(value);
}

QString CDateTimeDelegate::EditorText(QWidget* editor) const {
    return static_cast<QDateTimeEdit*>(editor)->dateTime().toString(GridDateTimeFormat(m_kind));
}

// The date editor is not a QLineEdit, so the base version would select nothing.
void CDateTimeDelegate::SelectAll(QWidget* editor) const {
    static_cast<QDateTimeEdit*>(editor)->selectAll();
}

}  // namespace vesmar
