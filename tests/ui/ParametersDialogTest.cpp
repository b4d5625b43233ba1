// The parameters dialog: the text it writes back (items, "," and the line
// rule), the cell checks, the row checks on leaving a row and at OK, the row
// buttons and an unreadable parameters text.

#include <QLineEdit>
#include <QTest>

#include "tests/ui/UiTestSupport.h"
#include "ui/EditGrid.h"
#include "ui/ParametersDialog.h"

using namespace vesmar;
using namespace vesmar::test;

// Drives a real dialog through its grid and buttons. The tests address the grid columns by number:
// 0 is the row number, 1 the code, 2 the name, 3 the type and 4 the value.
class ParametersDialogTest : public QObject {
    Q_OBJECT

private:
    // Owns the dialog and with it the grid that Open() returns, so that pointer is valid only
    // until cleanup() or the next Open().
    std::unique_ptr<CVsmParmDlg> m_dialog;

    // Shows the dialog without exec(), so the test goes on while it is open. The wait matters
    // because Editor() relies on the keyboard focus, which needs an active window.
    CEditGrid* Open(const std::string& text) {
        m_dialog = std::make_unique<CVsmParmDlg>(text);
        m_dialog->show();
        if (!QTest::qWaitForWindowActive(m_dialog.get()))
            qWarning("dialog not active");
        return m_dialog->findChild<CEditGrid*>();
    }

    QWidget* Editor() { return QApplication::focusWidget(); }

    // The click runs its handler before it returns. If that handler opens a message box, the
    // answer must be arranged with PressInModal() beforehand, or the test would hang in the box.
    void Click(const char* button) {
        FindButton(m_dialog.get(), QString::fromUtf8(button))->click();
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no dialog stays open to take the focus from the next.
    void cleanup() { m_dialog.reset(); }

    void writesTheParametersText_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // The blank after the comma is dropped: the text is rebuilt from the rows, not copied.
        QTest::newRow("two dates, the first with a value")
            << "date D1(Первая)=01.02.2024, date D2(Вторая)"
            << "date D1(Первая)=01.02.2024,date D2(Вторая)";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("type names as read, value with brackets")
            << "INTEGER N(Число)=5,char F(Формула)=f(x)"
            << "integer N(Число)=5,char F(Формула)=f(x)";
        // The item has 7 + 75 + 3 = 85 characters. It is too long for a line even alone, and the
        // break is written before it although nothing precedes it.
        const QString longName(75, QLatin1Char('x'));
        QTest::newRow("a first item over 80 characters") << "char C(" + longName + ")=1"
                                                         << "\r\nchar C(" + longName + ")=1";
        // The name has 30 letters, so an item has 7 + 30 + 1 = 38 characters, or 39 with its
        // comma. Two items fill 78, and the third goes to a new line.
        const QString forty(30, QLatin1Char('y'));
        // Each item is 41 characters with its ","; the third starts a line.
        QTest::newRow("a new line before the item that would pass 80")
            << "char A(" + forty + "),char B(" + forty + "),char C(" + forty + ")"
            << "char A(" + forty + "),char B(" + forty + "),\r\nchar C(" + forty + ")";
    }
    void writesTheParametersText() {
        QFETCH(QString, given);
        QFETCH(QString, written);
        Open(given.toStdString());
        Click("OK");
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(m_dialog->Parameters()), written);
    }

    void cellChecks_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        // The comma separates the items of the written text, so it is refused in names and values
        // alike. Brackets enclose the name there, so a name may not hold one, while a value may.
        QTest::newRow("comma in a value") << 4 << "1,5"
                                          << "Недопустимый символ:\n,";
        QTest::newRow("comma in a name") << 2 << "a,b"
                                         << "Недопустимый символ:\n,";
        QTest::newRow("code beginning with a digit") << 1 << "1D"
                                                     << "Недопустимое значение:\n1D";
        QTest::newRow("code with a blank") << 1 << "D 1"
                                           << "Недопустимое значение:\nD 1";
        QTest::newRow("code with a minus") << 1 << "D-1"
                                           << "Недопустимое значение:\nD-1";
        QTest::newRow("name with a bracket") << 2 << "Дата (с)"
                                             << "Недопустимое значение:\nДата (с)";
        QTest::newRow("digit after a letter") << 1 << "D1"
                                              << "";
        QTest::newRow("value with brackets") << 4 << "f(x)"
                                             << "";
        QTest::newRow("name with a blank") << 2 << "Дата с"
                                           << "";
    }
    void cellChecks() {
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        CEditGrid* grid = Open("char A(Имя)=x");
        // The dialog opens with an editor already active in its first cell. It is dropped without
        // saving, so that the cell under test can be opened.
        grid->EndEdit(false);
        grid->FocusCell(0, col);
        QVERIFY(grid->EditFocusedCell());
        // Typed as one insert: the test keyboard knows no Cyrillic keys.
        qobject_cast<QLineEdit*>(Editor())->insert(text);
        if (refusal.isEmpty()) {
            QVERIFY(grid->EndEdit(true));
            // QLineEdit::insert() replaces only selected text, so this also requires the editor to
            // open with the old content selected: "D1" must replace "A", not join it.
            QCOMPARE(grid->CellText(0, col), text);
            return;
        }
        // Must come before EndEdit(true), because the refusal is shown in a modal box that blocks
        // the call until it is answered.
        PressInModal("OK");
        QVERIFY(!grid->EndEdit(true));
        QVERIFY2(LastModalText().contains(refusal), qPrintable(LastModalText()));
        // A refused edit stays open with the typed text, so the user can correct it.
        QVERIFY(grid->IsEditing());
        QCOMPARE(grid->EditorText(), text);
    }

    void rowChecks_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("col");
        QTest::newRow("empty name at OK") << "char A(Имя),char B()"
                                          << "ok"
                                          << "Введите наименование" << 2;
        QTest::newRow("empty code leaving the row") << "char (Имя),char B(Второй)"
                                                    << "down"
                                                    << "Введите код" << 1;
        QTest::newRow("same code leaving the row") << "char A(Имя),char A(Второй)"
                                                   << "down"
                                                   << "Код уже успользуется:\nA" << 1;
        QTest::newRow("empty name before adding") << "char A()"
                                                  << "add"
                                                  << "Введите наименование" << 2;
    }
    void rowChecks() {
        QFETCH(QString, given);
        QFETCH(QString, how);
        QFETCH(QString, message);
        QFETCH(int, col);
        CEditGrid* grid = Open(given.toStdString());
        // At OK the faulty row is the second one; in the other cases it is the first, which the
        // action tries to leave or to add after.
        const int row = how == "ok" ? 1 : 0;
        // Starts in the type column, which no case expects at the end, so the final column proves
        // that the dialog moved the focus to the faulty cell.
        grid->FocusCell(row, 3);
        PressInModal("OK");
        if (how == "ok")
            Click("OK");
        if (how == "down")
            QTest::keyClick(grid, Qt::Key_Down);
        if (how == "add")
            Click("Добавить");
        QTRY_VERIFY2(LastModalText().contains(message), qPrintable(LastModalText()));
        // The text outlives this data row; left in place, it could satisfy the wait of the next
        // one.
        LastModalText().clear();
        QVERIFY(m_dialog->isVisible());
        // Rejected is also 0, so the result alone cannot tell an open dialog from a cancelled one;
        // the visibility check above does.
        QCOMPARE(m_dialog->result(), 0);
        // One comma separates two items, so this is the number of rows given. In the "add" case it
        // shows that the refused check kept the new row out.
        QCOMPARE(grid->RowCount(), given.count(',') + 1);
        QCOMPARE(grid->FocusRow(), row);
        QCOMPARE(grid->FocusColumn(), col);
        QVERIFY(grid->IsEditing());
    }

    // Follows one grid through the buttons: A, B becomes A, B, C by adding, then A, new, B, C by
    // inserting, and two deletions lead back to A, B.
    void rowButtons() {
        CEditGrid* grid = Open("char A(Первый),char B(Второй)");
        QVERIFY(grid->IsEditing());
        QCOMPARE(grid->FocusRow(), 0);
        QCOMPARE(grid->FocusColumn(), 1);
        Click("Добавить");
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(grid->FocusRow(), 2);
        QCOMPARE(grid->FocusColumn(), 1);
        QCOMPARE(grid->CellText(2, 3), QStringLiteral("char"));
        QVERIFY(grid->IsEditing());
        QTest::keyClicks(Editor(), QStringLiteral("C"));
        QVERIFY(grid->EndEdit(true));
        // Row C needs a name as well as a code, or the row check would hold the focus there when
        // the next step leaves it.
        grid->SetCellText(2, 2, QStringLiteral("Третий"));

        grid->FocusCell(1, 2);
        Click("Вставить");
        QCOMPARE(grid->RowCount(), 4);
        QCOMPARE(grid->FocusRow(), 1);
        QCOMPARE(grid->CellText(2, 1), QStringLiteral("B"));
        // Column 0 is renumbered after the insertion: the row at index 3 shows 4.
        QCOMPARE(grid->model()->index(3, 0).data().toString(), QStringLiteral("4"));

        // "Удалить" drops the new row's edit unchecked and keeps the column.
        Click("Удалить");
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(grid->FocusRow(), 1);
        QCOMPARE(grid->FocusColumn(), 1);
        QCOMPARE(grid->CellText(1, 1), QStringLiteral("B"));
        grid->FocusCell(2, 2);
        Click("Удалить");
        QCOMPARE(grid->RowCount(), 2);
        // The last row was deleted, so the focus moves up from row 2 to the new last row.
        QCOMPARE(grid->FocusRow(), 1);
        QCOMPARE(grid->FocusColumn(), 2);
        QVERIFY(grid->IsEditing());
        Click("OK");
        QCOMPARE(QString::fromStdString(m_dialog->Parameters()),
                 QStringLiteral("char A(Первый),char B(Второй)"));
    }

    void cancelKeepsTheText() {
        CEditGrid* grid = Open("char A(Первый)");
        grid->SetCellText(0, 2, QStringLiteral("Другой"));
        Click("Отмена");
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        // Edits live in the grid until OK; after a cancel, Parameters() still gives the text the
        // dialog was opened with.
        QCOMPARE(m_dialog->Parameters(), std::string("char A(Первый)"));
    }

    void unreadableTextWarnsAndShowsWhatWasRead() {
        // Runs with exec(), unlike the other tests, so the handlers for the warning and for the
        // dialog must be arranged before or during that call. The second item lacks its bracketed
        // name, which makes the text unreadable.
        CVsmParmDlg dialog("char A(Первый), date B");
        QString warning;
        WhenModal([&warning](QWidget* box) {
            warning = LastModalText();
            for (QObject* child : box->findChildren<QObject*>())
                if (child->property("text").isValid())
                    warning += child->property("text").toString();
            FindButton(box, "OK")->click();
            // Then the dialog itself.
            WhenModal([](QWidget* dialog) { FindButton(dialog, "Отмена")->click(); });
        });
        dialog.exec();
        QVERIFY2(warning.contains("Ошибка синтаксиса параметров"), qPrintable(warning));
        // exec() only hides the dialog when it ends, so its grid can still be read here.
        auto* grid = dialog.findChild<CEditGrid*>();
        // The reader keeps the item in error as far as it got.
        QCOMPARE(grid->RowCount(), 2);
        QCOMPARE(grid->CellText(0, 1), QStringLiteral("A"));
        QCOMPARE(grid->CellText(1, 3), QStringLiteral("date"));
    }
};

// These tests use widgets and the focus, so they need a full QApplication.
QTEST_MAIN(ParametersDialogTest)
#include "ParametersDialogTest.moc"
