// The editing grid driven with the keyboard and the mouse: list codes shown
// as display texts, the owner's refusals of a cell text and of a row change,
// numbering after inserts and deletes, number limits, the edit-start hook and
// ending an edit with and without the check.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ui/EditGrid.h"
#include "ui/GridDelegates.h"

using namespace vesmar;

Q_DECLARE_METATYPE(vesmar::GridKind)

class EditGridTest : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture, because MakeGrid hands out only a reference. A reference from MakeGrid
    // is valid until the next MakeGrid call or cleanup.
    std::unique_ptr<CEditGrid> m_grid;

    // A grid with a text, a list and a number column, shown and focused.
    CEditGrid& MakeGrid(int rows) {
        // The grid puts its own row-number column at index 0, so the columns given here are
        // addressed as 1 (text), 2 (list) and 3 (number) in all the tests.
        m_grid = std::make_unique<CEditGrid>();
        GridColumn text;
        text.Title = QStringLiteral("Код");
        GridColumn list;
        list.Title = QStringLiteral("Тип");
        list.Kind = GridKind::List;
        // One entry per line, display text and code parted by a tab. The last entry has no tab, so
        // "date" serves as both. The codes differ in case on purpose, for the lookup tests.
        list.ListText = QStringLiteral("Целое\tINT\nСтрока\tchar\ndate");
        GridColumn number;
        number.Title = QStringLiteral("Сумма");
        number.Kind = GridKind::Number;
        number.DigitsBefore = 3;
        number.DigitsAfter = 2;
        m_grid->SetColumns({text, list, number});
        for (int i = 0; i < rows; ++i) m_grid->AppendRow();
        m_grid->resize(400, 300);
        m_grid->show();
        m_grid->activateWindow();
        // Without an active window there is no focus widget, and Editor() would have nothing to
        // return.
        if (!QTest::qWaitForWindowActive(m_grid.get()))
            qWarning("grid window not active");
        m_grid->setFocus();
        return *m_grid;
    }

    // An open cell editor takes the keyboard focus, so the focus widget is the editor. With no
    // edit open this is the grid or some other widget, hence the IsEditing or EditFocusedCell
    // checks before it is used. Fetch it anew after each edit, since every edit may create another
    // widget.
    QWidget* Editor() { return QApplication::focusWidget(); }

    // Enter ends an edit once the editor has seen the key (a queued step).
    void PressEnter() {
        QTest::keyClick(Editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // The column counts the row-number column. The point is in viewport coordinates, so clicks
    // have to be sent to the viewport and not to the grid itself.
    QPoint CellCentre(int row, int col) {
        return m_grid->visualRect(m_grid->model()->index(row, col)).center();
    }

private slots:
    // Qt Test runs this after every test function and every data row, also after a failure, so no
    // hook or open editor carries over.
    void cleanup() { m_grid.reset(); }

    void listCodesShowDisplayText_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exact code") << "INT"
                                    << "Целое";
        QTest::newRow("code in other case") << "int"
                                            << "Целое";
        QTest::newRow("lower-case code") << "CHAR"
                                         << "Строка";
        QTest::newRow("entry without tab is its own code") << "DATE"
                                                           << "date";
        QTest::newRow("unknown code shown as stored") << "money"
                                                      << "money";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Setting a code must not normalise it: "int" is stored as "int" although the list says INT.
    // Only the display goes through the list, and the model's display data has to agree with
    // CellDisplayText.
    void listCodesShowDisplayText() {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        CEditGrid& grid = MakeGrid(1);
        grid.SetCellText(0, 2, code);
        QCOMPARE(grid.CellText(0, 2), code);
        QCOMPARE(grid.CellDisplayText(0, 2), shown);
        QCOMPARE(grid.model()->index(0, 2).data().toString(), shown);
    }

    void listEditorStoresCodeAndTellsOwner() {
        CEditGrid& grid = MakeGrid(1);
        // The case differs from the list entry, so the editor has to find its starting entry by
        // the same case-blind lookup as the display.
        grid.SetCellText(0, 2, QStringLiteral("int"));
        QString chosen;
        grid.SetCodeChosen([&](int row, int col, const QString& code) {
            QCOMPARE(row, 0);
            QCOMPARE(col, 2);
            chosen = code;
        });
        grid.FocusCell(0, 2);
        QVERIFY(grid.EditFocusedCell());
        auto* combo = qobject_cast<QComboBox*>(Editor());
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("Целое"));
        // Entry 1 is "Строка\tchar". Tab ends the edit, and both the cell and the owner's hook
        // must receive the code char, not the display text.
        combo->setCurrentIndex(1);
        QTest::keyClick(combo, Qt::Key_Tab);
        QCOMPARE(grid.CellText(0, 2), QStringLiteral("char"));
        QCOMPARE(grid.CellDisplayText(0, 2), QStringLiteral("Строка"));
        QCOMPARE(chosen, QStringLiteral("char"));
    }

    void refusedCellKeepsEditorOpen_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    void refusedCellKeepsEditorOpen() {
        QFETCH(int, key);
        CEditGrid& grid = MakeGrid(2);
        QStringList asked;
        // Records every text the grid asks about, so the test can prove that one attempt to leave
        // the cell leads to one question only.
        grid.SetCellCheck([&](int, int, const QString& text) {
            asked << text;
            return !text.contains(QLatin1Char(','));
        });
        grid.FocusCell(0, 1);
        QTest::keyClick(&grid, Qt::Key_F2);
        QVERIFY(grid.IsEditing());
        QTest::keyClicks(Editor(), QStringLiteral("a,b"));
        QTest::keyClick(Editor(), Qt::Key(key));
        // Two passes, because a step queued while the first one runs, such as reopening or
        // refocusing the editor, is delivered only in the second.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(grid.IsEditing());
        QCOMPARE(grid.EditorText(), QStringLiteral("a,b"));
        QCOMPARE(grid.CellText(0, 1), QString());
        // Tab would normally go on to the next cell; after a refusal the focus has to stay at row
        // 0, column 1.
        QCOMPARE(grid.FocusRow(), 0);
        QCOMPARE(grid.FocusColumn(), 1);
        QVERIFY(qobject_cast<QLineEdit*>(Editor()));

        // Two Backspaces turn "a,b" into "a", which the check accepts. This works only if the kept
        // editor still has its text and cursor.
        QTest::keyClick(Editor(), Qt::Key_Backspace);
        QTest::keyClick(Editor(), Qt::Key_Backspace);
        PressEnter();
        QVERIFY(!grid.IsEditing());
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("a"));
        QCOMPARE(asked, QStringList({"a,b", "a"}));
    }

    void refusalWithMessageBoxKeepsEditor() {
        CEditGrid& grid = MakeGrid(2);
        int boxes = 0;
        grid.SetCellCheck([&](int, int, const QString& text) {
            if (text != "bad")
                return true;
            // The owner tells the user; the box takes the focus from the editor.
            QTimer::singleShot(50, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    box->close();
            });
            // Blocks in an event loop of its own until the box is closed, so the timer that closes
            // it has to be started first.
            QMessageBox::warning(&grid, "Проверка", "Неверное значение");
            ++boxes;
            return false;
        });
        grid.FocusCell(0, 1);
        QVERIFY(grid.EditFocusedCell());
        QTest::keyClicks(Editor(), QStringLiteral("bad"));
        PressEnter();
        // The focus comes back to the editor only some time after the box has closed, so this
        // polls instead of checking once.
        QTRY_VERIFY(qobject_cast<QLineEdit*>(Editor()));
        // Losing the focus to the box must not count as another attempt to leave the cell; that
        // would ask again and open a second box.
        QCOMPARE(boxes, 1);
        QVERIFY(grid.IsEditing());
        QCOMPARE(grid.EditorText(), QStringLiteral("bad"));
        QCOMPARE(grid.CellText(0, 1), QString());
        QTest::keyClick(Editor(), Qt::Key_Backspace);
        PressEnter();
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("ba"));
        QCOMPARE(boxes, 1);
    }

    void refusedCellKeepsEditorOnClickElsewhere() {
        CEditGrid& grid = MakeGrid(3);
        grid.SetCellCheck([](int, int, const QString& text) { return text != "bad"; });
        grid.FocusCell(0, 1);
        QVERIFY(grid.EditFocusedCell());
        QTest::keyClicks(Editor(), QStringLiteral("bad"));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
        // The click aims at row 2 and the focus may be put back in a later step, so the row is
        // polled until it is 0 again.
        QTRY_COMPARE(grid.FocusRow(), 0);
        QVERIFY(grid.IsEditing());
        QCOMPARE(grid.CellText(0, 1), QString());
    }

    void refusedRowChangeKeepsFocus_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("arrow down") << "down";
        QTest::newRow("tab past the last column") << "tab";
        QTest::newRow("mouse on another row") << "mouse";
        QTest::newRow("tab out of an edit") << "edit-tab";
    }
    void refusedRowChangeKeepsFocus() {
        QFETCH(QString, how);
        CEditGrid& grid = MakeGrid(3);
        int leaving = 0;
        bool allow = false;
        // Refuses to leave row 0 until allow is set; the flag is captured by reference, so the
        // test can change the answer later. The counter shows how often the grid asked.
        grid.SetRowLeave([&](int row) {
            ++leaving;
            return row != 0 || allow;
        });
        // Column 3 is the last one, so Tab from here means a change of row and not just of column.
        grid.FocusCell(0, 3);
        if (how == "down")
            QTest::keyClick(&grid, Qt::Key_Down);
        if (how == "tab")
            QTest::keyClick(&grid, Qt::Key_Tab);
        if (how == "mouse")
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 1));
        if (how == "edit-tab") {
            QVERIFY(grid.EditFocusedCell());
            QTest::keyClicks(Editor(), QStringLiteral("12"));
            QTest::keyClick(Editor(), Qt::Key_Tab);
            // The cell text is stored before the row hook is asked, so refusing the row change
            // does not throw away the 12 that was typed.
            QCOMPARE(grid.CellText(0, 3), QStringLiteral("12"));
        }
        QCoreApplication::processEvents();
        // Exactly one question per attempt, whichever way the user tried to leave. Putting the
        // focus back must not ask again.
        QCOMPARE(leaving, 1);
        QCOMPARE(grid.FocusRow(), 0);

        // Within the row the hook is not asked; once allowed the focus moves.
        QTest::keyClick(&grid, Qt::Key_Escape);
        // Goes from column 3 to column 1 of the same row, so the counter has to stay at 1.
        grid.FocusCell(0, 1);
        QTest::keyClick(&grid, Qt::Key_Right);
        QCOMPARE(grid.FocusColumn(), 2);
        QCOMPARE(leaving, 1);
        allow = true;
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.FocusRow(), 1);
        QCOMPARE(leaving, 2);
    }

    void refusedRowChangeKeepsWhatWasTyped() {
        CEditGrid& grid = MakeGrid(2);
        QStringList seen;
        grid.SetRowLeave([&](int row) {
            // Reads the cell from inside the hook: what was typed must already be stored here, or
            // the owner would judge the row by its old text.
            seen << grid.CellText(row, 1);
            // The owner puts the focus on the cell to fix, as dialogs do.
            grid.FocusCell(row, 1);
            // Opens an edit while the grid is still handling the row change. The grid has to cope
            // with that and must not close this editor when the hook returns false.
            grid.EditFocusedCell();
            return false;
        });
        grid.FocusCell(0, 1);
        QVERIFY(grid.EditFocusedCell());
        QTest::keyClicks(Editor(), QStringLiteral("abc"));
        QTest::keyClick(Editor(), Qt::Key_Down);
        QCoreApplication::processEvents();
        // One entry only: moving the focus within the row from inside the hook does not call the
        // hook again.
        QCOMPARE(seen, QStringList{"abc"});
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("abc"));
        QCOMPARE(grid.FocusRow(), 0);
        QVERIFY(grid.IsEditing());
    }

    void rowsRenumbered() {
        CEditGrid& grid = MakeGrid(3);
        for (int row = 0; row < 3; ++row) grid.SetCellText(row, 1, QString("r%1").arg(row));
        // Joins the number shown in column 0 with the text of column 1, so "2:r1" means that the
        // second row holds r1. One string then shows both numbering and order.
        auto numbers = [&] {
            QStringList shown;
            for (int row = 0; row < grid.RowCount(); ++row)
                shown << grid.model()->index(row, 0).data().toString() + ":" +
                             grid.CellText(row, 1);
            return shown.join(' ');
        };
        QCOMPARE(numbers(), QStringLiteral("1:r0 2:r1 3:r2"));
        // The new row goes in front of the given index, and its own index is returned.
        QCOMPARE(grid.InsertRow(1), 1);
        QCOMPARE(numbers(), QStringLiteral("1:r0 2: 3:r1 4:r2"));
        QCOMPARE(grid.InsertRow(0), 0);
        QCOMPARE(numbers(), QStringLiteral("1: 2:r0 3: 4:r1 5:r2"));
        // -1 appends: there are five rows at this point, so the new one gets index 5. Deleting row
        // 0 then removes the empty row inserted in front, and r0 is number 1 again.
        QCOMPARE(grid.InsertRow(-1), 5);
        grid.DeleteRow(0);
        QCOMPARE(numbers(), QStringLiteral("1:r0 2: 3:r1 4:r2 5:"));
        grid.DeleteRow(2);
        QCOMPARE(numbers(), QStringLiteral("1:r0 2: 3:r2 4:"));
        grid.DeleteRow(3);
        QCOMPARE(numbers(), QStringLiteral("1:r0 2: 3:r2"));
        QCOMPARE(grid.FindRow(1, QStringLiteral("r2")), 2);
        // The last two arguments limit the search to rows 0 to 1, and r2 is in row 2. The next
        // check shows that case counts here, unlike in the lookup of list codes.
        QCOMPARE(grid.FindRow(1, QStringLiteral("r2"), 0, 1), -1);
        QCOMPARE(grid.FindRow(1, QStringLiteral("R2")), -1);
    }

    // A key that breaks the limits is dropped by itself and typing goes on. With "1.2.3" the
    // second point is lost and the 3 still fits as second decimal, giving 1.23; with no decimals
    // allowed "12.5" becomes 125.
    void numberLimits_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("withSign");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("fits") << 3 << 2 << true << "-123.45"
                              << "-123.45";
        QTest::newRow("a fourth digit before") << 3 << 2 << true << "1234"
                                               << "123";
        QTest::newRow("a third decimal") << 3 << 2 << true << "1.234"
                                         << "1.23";
        QTest::newRow("a second sign") << 3 << 2 << true << "--5"
                                       << "-5";
        QTest::newRow("a sign after digits") << 3 << 2 << true << "5-"
                                             << "5";
        QTest::newRow("no sign allowed") << 3 << 2 << false << "-5"
                                         << "5";
        QTest::newRow("no decimals allowed") << 10 << 0 << true << "12.5"
                                             << "125";
        QTest::newRow("a second separator") << 3 << 2 << true << "1.2.3"
                                            << "1.23";
        QTest::newRow("letters") << 3 << 2 << true << "1a2"
                                 << "12";
        QTest::newRow("plus sign") << 3 << 2 << true << "+7"
                                   << "+7";
    }
    void numberLimits() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, withSign);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        CEditGrid& grid = MakeGrid(1);
        // Replaces the limits set in MakeGrid, and has to come before the edit starts, as the
        // editor is set up with the limits then in force.
        grid.SetColumnKind(3, GridKind::Number, before, after, withSign);
        grid.FocusCell(0, 3);
        QVERIFY(grid.EditFocusedCell());
        QTest::keyClicks(Editor(), typed);
        PressEnter();
        QCOMPARE(grid.CellText(0, 3), kept);
    }

    void editStartChoosesKind() {
        CEditGrid& grid = MakeGrid(2);
        // The hook runs before the editor is created, so the kind it sets decides which editor
        // opens. That lets one column hold a number in row 0 and a date in row 1.
        grid.SetEditStart([&](int row, int col) {
            QCOMPARE(col, 1);
            grid.SetColumnKind(1, row == 0 ? GridKind::Number : GridKind::Date, 10, 0);
        });
        grid.FocusCell(0, 1);
        QTest::keyClick(&grid, Qt::Key_F2);
        auto* line = qobject_cast<QLineEdit*>(Editor());
        QVERIFY(line);
        // MakeGrid made column 1 a text column; the validator is the sign that the hook's change
        // to a number took effect in time.
        QVERIFY(line->validator());
        QTest::keyClick(Editor(), Qt::Key_Escape);
        QVERIFY(!grid.IsEditing());
        grid.SetCellText(1, 1, QStringLiteral("05.03.2024"));
        grid.FocusCell(1, 1);
        QVERIFY(grid.EditFocusedCell());
        // Compares by class name along the inheritance chain, so a QDateEdit passes as well.
        QVERIFY(Editor()->inherits("QDateTimeEdit"));
        QCOMPARE(grid.EditorText(), QStringLiteral("05.03.2024"));
    }

    void endEditWithAndWithoutCheck() {
        CEditGrid& grid = MakeGrid(1);
        grid.SetCellText(0, 1, QStringLiteral("old"));
        grid.SetCellCheck([](int, int, const QString& text) { return text != "no"; });
        QVERIFY(grid.EndEdit(true));  // nothing edited
        grid.FocusCell(0, 1);
        QVERIFY(grid.EditFocusedCell());
        // The text is selected: typing replaces it.
        QTest::keyClicks(Editor(), QStringLiteral("no"));
        // With the check a refused text leaves the edit open and returns false. Without it the
        // edit closes, the typed text is dropped and the cell keeps "old".
        QVERIFY(!grid.EndEdit(true));
        QVERIFY(grid.IsEditing());
        QVERIFY(grid.EndEdit(false));
        QVERIFY(!grid.IsEditing());
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("old"));
        QVERIFY(grid.EditFocusedCell());
        QTest::keyClicks(Editor(), QStringLiteral("new"));
        QVERIFY(grid.EndEdit(true));
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("new"));
    }

    void keyboardLikeSpreadsheet() {
        CEditGrid& grid = MakeGrid(2);
        grid.FocusCell(0, 1);
        // Typing starts an edit with the character typed.
        QTest::keyClicks(&grid, QStringLiteral("x"));
        QVERIFY(grid.IsEditing());
        // The first key went to the grid and became the start of the text. From here on keys go to
        // the editor, and the y must follow the x instead of replacing it.
        QTest::keyClicks(Editor(), QStringLiteral("y"));
        PressEnter();
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("xy"));
        // Enter starts an edit, Escape drops it.
        QTest::keyClick(&grid, Qt::Key_Return);
        QVERIFY(grid.IsEditing());
        QTest::keyClicks(Editor(), QStringLiteral("zz"));
        QTest::keyClick(Editor(), Qt::Key_Escape);
        QCOMPARE(grid.CellText(0, 1), QStringLiteral("xy"));
        // Arrows move; the number column is never focused by Tab.
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.FocusRow(), 1);
        // Shift+Tab from the first data cell of row 1 goes to the last column of row 0, passing
        // over the row-number column.
        QTest::keyClick(&grid, Qt::Key_Backtab);
        QCOMPARE(grid.FocusRow(), 0);
        QCOMPARE(grid.FocusColumn(), 3);
    }

    void readOnlyCells() {
        CEditGrid& grid = MakeGrid(2);
        grid.SetCellReadOnly(1, 1, true);
        QVERIFY(grid.CellReadOnly(1, 1));
        QVERIFY(!grid.CellReadOnly(0, 1));
        // The row-number column is read-only without having been set so.
        QVERIFY(grid.CellReadOnly(0, 0));
        grid.FocusCell(1, 1);
        // EditFocusedCell reports the refusal by returning false, and F2 has to respect the same
        // flag. Lifting the flag makes the cell editable at once, with no new focus needed.
        QVERIFY(!grid.EditFocusedCell());
        QTest::keyClick(&grid, Qt::Key_F2);
        QVERIFY(!grid.IsEditing());
        grid.SetCellReadOnly(1, 1, false);
        QVERIFY(grid.EditFocusedCell());
    }
};

QTEST_MAIN(EditGridTest)
#include "EditGridTest.moc"
