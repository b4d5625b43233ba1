/*
 * Checks that a field map survives the trip from text to rows and back, and that bad cells and
 * rows are refused with the expected message and column. RowsFromFieldMap splits text such as
 * K:ID(I) into rows, CheckFieldMapRow can fill in a row as it checks it, and FieldMapText joins
 * the rows with ';' and line breaks again. The cases share no state, so they can run in any order.
 * Qt Test feeds a function from the one of the same name ending in _data, once per data row.
 */
#include <QTest>

#include "ui/FieldMapRows.h"

using namespace vesmar;

class FieldMapRowsTest : public QObject {
    Q_OBJECT

private slots:
    void UneditedMapIsWrittenBackUnchanged_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("key integer") << "K:ID(I)";
        QTest::newRow("numeric") << "PRICE(N,10,2)=^0";
        QTest::newRow("several") << "K:ID(I);N:NO=+1;NAME(VA,40)=$TITLE;D(D)=:DAY;X=#ID;Y=!Z";
        QTest::newRow("literal") << "S=^text";
        QTest::newRow("full type name") << "CODE(VARCHAR,20);AMOUNT(NUMERIC,12,3)";
        // The first two items take 36 characters each with their ';', so they fill 72. The third
        // has 39 and would pass 80, so the expected text has the break in front of it and not
        // between the first two.
        QTest::newRow("wrapped") << "FIELD_ONE(VA,100)=$SOURCE_FIELD_ONE;"
                                    "FIELD_TWO(VA,100)=$SOURCE_FIELD_TWO;\r\n"
                                    "FIELD_THREE(N,10,2)=$SOURCE_FIELD_THREE";
    }
    void UneditedMapIsWrittenBackUnchanged() {
        QFETCH(QString, text);
        std::vector<FieldMapRow> rows;
        QVERIFY(RowsFromFieldMap(text.toStdString(), rows));
        // The size rule runs on each row before writing, so this also proves that it leaves the
        // sizes of these types alone, including the long names VARCHAR and NUMERIC.
        for (FieldMapRow& row : rows) ApplySizeRule(row);
        QCOMPARE(QString::fromStdString(FieldMapText(rows)), text);
    }

    void RowsShowTheItem() {
        std::vector<FieldMapRow> rows;
        QVERIFY(RowsFromFieldMap("K:ID(I)", rows));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].Flag, std::string("K"));
        QCOMPARE(rows[0].Type, std::string("I"));
        const SizeCells cells = ApplySizeRule(rows[0]);
        QVERIFY(!cells.Length && !cells.Precision);
    }

    // An item written as FIELD0=$SRC0 takes 13 characters with its ';'. Six of them make 78 and a
    // seventh would make 91, so twelve items need at least two lines.
    void WrapsBeforeAnItemBeyondEightyColumns() {
        std::vector<FieldMapRow> rows;
        for (int i = 0; i < 12; ++i) {
            FieldMapRow row;
            row.Field = "FIELD" + std::to_string(i);
            row.Marker = "$";
            row.Value = "SRC" + std::to_string(i);
            rows.push_back(row);
        }
        const std::string text = FieldMapText(rows);
        std::size_t start = 0;
        int lines = 0;
        while (start <= text.size()) {
            std::size_t end = text.find("\r\n", start);
            // On the last line end is npos; the count is then larger than what is left, and substr
            // stops at the end of the text.
            const std::string line = text.substr(start, end - start);
            QVERIFY2(line.size() <= 80, line.c_str());
            // The next item would not have fitted on this line.
            if (end != std::string::npos) {
                // The length of the next item is counted from just after the line break up to and
                // including its ';', hence the - 2 + 1. Together with the current line it must
                // exceed 80, or the break came too early.
                const std::size_t next = text.find(';', end + 2);
                QVERIFY(line.size() + (next - end - 2 + 1) > 80);
            }
            ++lines;
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
        QVERIFY(lines >= 2);
        // No item is split and none lost.
        std::vector<FieldMapRow> again;
        QVERIFY(RowsFromFieldMap(text, again));
        QCOMPARE(again.size(), rows.size());
        QCOMPARE(again[11].Value, std::string("SRC11"));
    }

    // The check changes the row it is given: an empty precision of a numeric field becomes "0", so
    // the text written afterwards is PRICE(N,10,0).
    void NumericWithoutPrecisionGetsZero() {
        std::vector<FieldMapRow> rows(1);
        rows[0].Field = "PRICE";
        rows[0].Type = "N";
        rows[0].Length = "10";
        std::string message;
        int column = 0;
        QVERIFY(CheckFieldMapRow(rows, 0, message, column));
        QCOMPARE(rows[0].Precision, std::string("0"));
        QCOMPARE(FieldMapText(rows), std::string("PRICE(N,10,0)"));
    }

    void RowChecks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        // The enum values are cast because the column is declared as int, and Qt Test needs the
        // streamed type, the declared type and the QFETCH type to agree.
        QTest::newRow("empty name") << ""
                                    << "*"
                                    << "" << int(kMapField) << "Введите имя поля";
        QTest::newRow("duplicate") << "ID"
                                   << "*"
                                   << "" << int(kMapField) << "Имя поля уже успользуется:\nID";
        QTest::newRow("char without length") << "NAME"
                                             << "VA"
                                             << "" << int(kMapLength) << "Введите значение";
        QTest::newRow("numeric length 0") << "P"
                                          << "N"
                                          << "0" << int(kMapLength) << "Введите значение";
        QTest::newRow("fine") << "NAME"
                              << "VA"
                              << "20" << -1 << "";
    }
    void RowChecks() {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, length);
        QFETCH(int, column);
        QFETCH(QString, message);
        // Row 0 already owns the name ID, so the row under test, row 1, can collide with it.
        std::vector<FieldMapRow> rows(2);
        rows[0].Field = "ID";
        rows[1].Field = field.toStdString();
        rows[1].Type = type.toStdString();
        rows[1].Length = length.toStdString();
        std::string text;
        // Starts at -1, the value the "fine" case expects, so a successful check must leave the
        // column untouched.
        int at = -1;
        QCOMPARE(CheckFieldMapRow(rows, 1, text, at), column < 0);
        QCOMPARE(at, column);
        QCOMPARE(QString::fromStdString(text), message);
    }

    void CellChecks_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A forbidden character is reported by itself, while a badly formed name is quoted whole,
        // as in the next case. Blanks and minus signs are refused in a field name but allowed in a
        // value.
        QTest::newRow("semicolon in value") << int(kMapValue) << "a;b"
                                            << "Недопустимый символ:\n;";
        QTest::newRow("digit first") << int(kMapField) << "1ID"
                                     << "Недопустимое значение:\n1ID";
        QTest::newRow("space") << int(kMapField) << "A B"
                               << "Недопустимое значение:\nA B";
        QTest::newRow("minus") << int(kMapField) << "A-B"
                               << "Недопустимое значение:\nA-B";
        QTest::newRow("digit later") << int(kMapField) << "A1"
                                     << "";
        QTest::newRow("value punctuation") << int(kMapValue) << "a-b (c)"
                                           << "";
    }
    void CellChecks() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        std::string out;
        // An empty expected message stands for an accepted cell, so one column gives both the
        // result and the text.
        QCOMPARE(CheckFieldMapCell(column, text.toStdString(), out), message.isEmpty());
        QCOMPARE(QString::fromStdString(out), message);
    }

    void EmptyGridGivesEmptyText() { QCOMPARE(FieldMapText({}), std::string()); }
};

// The tests need no widgets, so the main without a GUI application is enough.
QTEST_GUILESS_MAIN(FieldMapRowsTest)
#include "FieldMapRowsTest.moc"
