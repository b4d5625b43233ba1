// The table page: the field map grid filled from the text and written
// back, its checks, and the table list from the catalog.

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/EditGrid.h"
#include "ui/VsmTabPage.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

struct ShownPage {
    CVsmTabPage page{QStringLiteral(" Приемник ")};
    explicit ShownPage(const std::string& columns, const std::string& connect = "DSN=none") {
        TableValues values;
        values.Table = "t";
        values.Columns = columns;
        page.SetValues(values, connect);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            qWarning("page not exposed");
    }
};

}  // namespace

class VsmTabPageTest : public QObject {
    Q_OBJECT

private slots:
    // The map holds three entries, the last after a line break, so the grid gets three rows. The
    // lowercase k shows as "K" in its cell, yet Values gives back the very text it was given.
    void UneditedMapIsGivenBackUnchanged() {
        // Spacing and letter case as written by hand stay as they were.
        const std::string text = "k:ID(i) ; name(VarChar,40)=$TITLE;\r\nX=#ID";
        ShownPage shown(text);
        QCOMPARE(shown.page.Grid()->RowCount(), 3);
        QCOMPARE(shown.page.Grid()->CellText(0, kMapFlag), QString("K"));
        // The size lock follows the type: the row typed i has no length to edit, the VarChar row
        // has one.
        QVERIFY(shown.page.Grid()->CellReadOnly(0, kMapLength));
        QVERIFY(!shown.page.Grid()->CellReadOnly(1, kMapLength));
        QCOMPARE(shown.page.Grid()->CellText(2, kMapMarker), QString("#"));
        QVERIFY(shown.page.LeavePage());
        QCOMPARE(shown.page.Values().Columns, text);
    }

    void EditedMapIsWrittenAndWrapped() {
        ShownPage shown("ID=$ID");
        CEditGrid* grid = shown.page.Grid();
        // Field, length and source alone take 7 + 3 + 8 = 18 characters a row, so eight rows give
        // at least 144 and the text has to be wrapped.
        for (int i = 0; i < 8; ++i) {
            const int row = grid->AppendRow();
            grid->SetCellText(row, kMapField, QString("FIELD_%1").arg(i));
            grid->SetCellText(row, kMapFlag, "*");
            grid->SetCellText(row, kMapType, "VA");
            grid->SetCellText(row, kMapLength, "100");
            grid->SetCellText(row, kMapMarker, "$");
            grid->SetCellText(row, kMapValue, QString("SOURCE_%1").arg(i));
        }
        // A numeric row without precision gets "0" from the row check.
        const int price = grid->AppendRow();
        grid->SetCellText(price, kMapField, "PRICE");
        grid->SetCellText(price, kMapFlag, "*");
        grid->SetCellText(price, kMapType, "N");
        grid->SetCellText(price, kMapLength, "10");
        grid->SetCellText(price, kMapMarker, "^");
        grid->FocusCell(price, kMapField);
        QVERIFY(shown.page.LeavePage());
        QCOMPARE(grid->CellText(price, kMapPrecision), QString("0"));
        const std::string columns = shown.page.Values().Columns;
        QVERIFY(columns.find("PRICE(N,10,0)") != std::string::npos);
        QVERIFY(columns.find("\r\n") != std::string::npos);
        std::size_t start = 0;
        while (true) {
            const std::size_t end = columns.find("\r\n", start);
            // On the last line end is npos, and substr cuts the huge count down to what is left,
            // so that line is measured too before the loop ends. The limit does not count the line
            // break.
            QVERIFY(columns.substr(start, end - start).size() <= 80);
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
    }

    void RowCheckKeepsTheFocus() {
        ShownPage shown("A(VA,10);B");
        CEditGrid* grid = shown.page.Grid();
        grid->SetCellText(1, kMapField, "A");
        grid->FocusCell(1, kMapField);
        // The box is modal and would hold the test inside LeavePage, so its answer is set up
        // first. The text is kept as a reference because it is filled only while the box is open.
        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!shown.page.LeavePage());
        QCOMPARE(text, QString("Имя поля уже успользуется:\nA"));
        QCOMPARE(grid->FocusRow(), 1);
    }

    void TypeChoiceLocksSizes() {
        ShownPage shown("P(N,10,2)");
        CEditGrid* grid = shown.page.Grid();
        grid->setFocus();
        grid->FocusCell(0, kMapType);
        // The keys below go to whatever widget has the focus, so the cell editor must be open
        // before the first one.
        QVERIFY(grid->EditFocusedCell());
        // From Numeric down to Date.
        for (int i = 0; i < 12; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Waits for the choice to reach the cell; the old sizes 10 and 2 must then be gone as
        // well.
        QTRY_COMPARE(grid->CellText(0, kMapType), QString("D"));
        QVERIFY(grid->CellReadOnly(0, kMapLength));
        QVERIFY(grid->CellText(0, kMapLength).isEmpty());
        QVERIFY(grid->CellText(0, kMapPrecision).isEmpty());
    }

    void TableListFromTheCatalog() {
        // Declared before the page, so it is destroyed after the page that uses the database in
        // it.
        TempDir dir;
        const std::string connect = FreshDatabase(Dbms::Sqlite, dir);
        ExecSql(connect, {"create table shop_goods (id integer)"});
        ShownPage shown("", connect);
        QComboBox* table = nullptr;
        for (QLabel* label : shown.page.findChildren<QLabel*>()) {
            if (label->text() == "Таблица:")
                table = qobject_cast<QComboBox*>(label->buddy());
        }
        QVERIFY(table);
        table->showPopup();
        QVERIFY(table->findText("shop_goods") >= 0);
        // Filling the list must keep the table name already set, though the database has no table
        // t.
        QCOMPARE(table->currentText(), QString("t"));
        table->hidePopup();
    }
};

QTEST_MAIN(VsmTabPageTest)
#include "VsmTabPageTest.moc"
