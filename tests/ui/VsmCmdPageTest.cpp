// The commands page: rows written in the order of their events, the row
// checks, and the field cell that only OnChange and ReChange use.

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include "UiTestSupport.h"
#include "ui/EditGrid.h"
#include "ui/VsmCmdPage.h"

using namespace vesmar;
using namespace vesmar::test;

class VsmCmdPageTest : public QObject {
    Q_OBJECT

private slots:
    // The rows are entered against the order of events (ReChange, OnChange, OnStart), so the
    // expected text can come about only by sorting.
    void RowsAreWrittenInEventOrder() {
        CVsmCmdPage page(QStringLiteral(" Команды приемника "));
        page.SetCommands("");
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CEditGrid* grid = page.Grid();
        const char* rows[][3] = {
            {"undo", "ReChange", "A"}, {"watch", "OnChange", "B"}, {"start", "OnStart", ""}};
        for (const auto& row : rows) {
            const int at = grid->AppendRow();
            grid->SetCellText(at, kCmdCommand, row[0]);
            grid->SetCellText(at, kCmdEvent, row[1]);
            grid->SetCellText(at, kCmdField, row[2]);
        }
        QVERIFY(page.LeavePage());
        // A row is written as Event.Field(command), without the dot when the field is empty, and
        // rows are joined by CR LF with none at the end.
        QCOMPARE(page.Commands(),
                 std::string("OnStart(start)\r\nOnChange.B(watch)\r\nReChange.A(undo)"));
    }

    void UneditedTextStaysAsWritten() {
        // The empty line between the commands belongs to no row. It would be lost if the page
        // rebuilt the text from the grid, so its survival shows that unedited text is handed back
        // as it came.
        const std::string text =
            "OnStart(delete from t)\r\n\r\nOnInsert(insert into log values ($ID))";
        CVsmCmdPage page(QStringLiteral(" Команды приемника "));
        page.SetCommands(text);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.Grid()->RowCount(), 2);
        QVERIFY(page.LeavePage());
        QCOMPARE(page.Commands(), text);
    }

    // The in-place editor of a loaded command shows all of its lines: no
    // scrolling inside it, its row as high as the lines need.
    void EditorShowsTheWholeCommand() {
        CVsmCmdPage page(QStringLiteral(" Команды приемника "));
        page.SetCommands(
            "OnStart(delete from log)\r\nOnEnd(update stock\r\nset qty = 0\r\nwhere qty < 0)");
        page.resize(640, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CEditGrid* grid = page.Grid();
        // Row 0 holds a command of one line and row 1 one of three lines, so the row height is
        // tested both with and without growth.
        for (const int lines : {1, 3}) {
            const int row = lines == 1 ? 0 : 1;
            grid->setFocus();
            grid->FocusCell(row, kCmdCommand);
            QVERIFY(grid->EditFocusedCell());
            QPlainTextEdit* editor = nullptr;
            // The editor may get the focus a little later; until then the cast gives null and the
            // wait goes on.
            QTRY_VERIFY((editor = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())));
            QCOMPARE(editor->document()->blockCount(), lines);
            // Gives pending layout and resize events time to run before sizes are measured.
            QTest::qWait(20);
            const QRect cell = grid->visualRect(grid->model()->index(row, kCmdCommand));
            QCOMPARE(editor->geometry().height(), cell.height());
            QVERIFY2(editor->viewport()->height() >= lines * editor->fontMetrics().lineSpacing(),
                     qPrintable(QString::number(editor->viewport()->height())));
            // A maximum of 0 means that there is nothing left to scroll to.
            QCOMPARE(editor->verticalScrollBar()->maximum(), 0);
            // Closes the editor without storing, so the next round starts with none open.
            QVERIFY(grid->EndEdit(false));
        }
    }

    void EventChoiceLocksTheField() {
        CVsmCmdPage page(QStringLiteral(" Команды приемника "));
        page.SetCommands("OnChange.PRICE(update x set p = 1)");
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CEditGrid* grid = page.Grid();
        // With OnChange the field cell can be edited; the same cell must be locked once the event
        // is OnEnd.
        QVERIFY(!grid->CellReadOnly(0, kCmdField));
        grid->setFocus();
        grid->FocusCell(0, kCmdEvent);
        QVERIFY(grid->EditFocusedCell());
        // From OnChange up to OnEnd.
        for (int i = 0; i < 9; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->CellText(0, kCmdEvent), QString("OnEnd"));
        QVERIFY(grid->CellReadOnly(0, kCmdField));
        // Choosing OnEnd has also removed the loaded PRICE, so no field is left behind in a cell
        // the user can no longer edit.
        QVERIFY(grid->CellText(0, kCmdField).isEmpty());
    }

    void SecondRowOfAnEventIsRefused() {
        CVsmCmdPage page(QStringLiteral(" Команды приемника "));
        page.SetCommands("OnStart(a)\r\nOnEnd(b)");
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CEditGrid* grid = page.Grid();
        // Row 1 held OnEnd; now both rows say OnStart.
        grid->SetCellText(1, kCmdEvent, "OnStart");
        // Puts the focus in another column, so the last check proves that the refusal moved it to
        // the event cell.
        grid->FocusCell(1, kCmdCommand);
        // A reference to the shared string, not a copy: it shows the new message once AnswerBox()
        // has stored it.
        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!page.LeavePage());
        QCOMPARE(text, QString("Условие уже успользуется:\nOnStart"));
        QCOMPARE(grid->FocusColumn(), int(kCmdEvent));
    }
};

QTEST_MAIN(VsmCmdPageTest)
#include "VsmCmdPageTest.moc"
