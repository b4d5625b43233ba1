/*
 * Exercises the conversion between rows of event, command and field and the single command text
 * they are stored as, together with the checks that refuse a bad row or cell. Rows go through
 * CommandsText to text, and text goes through RowsFromCommands back to rows, so the two have to
 * agree on order, separators and line breaks. The row and cell checks report through output
 * arguments: a message, and for a row also the column at fault.
 */
#include <QTest>

#include "ui/CommandRows.h"

using namespace vesmar;

class CommandRowsTest : public QObject {
    Q_OBJECT

private:
    static CommandRow Row(const char* event, const char* command, const char* field = "") {
        CommandRow row;
        row.Event = event;
        row.Command = command;
        row.Field = field;
        return row;
    }

private slots:
    // The rows go in shuffled. Events come out in a fixed order, while rows of one event keep the
    // order they were given: OnChange.B stays ahead of OnChange.A, so the sort must be stable and
    // must not look at the field. The last command has no line break after it.
    void WrittenInTheOrderOfTheirEvents() {
        const std::vector<CommandRow> rows = {
            Row("ReChange", "undo a", "A"),  Row("OnChange", "watch b", "B"),
            Row("OnDelete", "gone"),         Row("OnStart", "begin"),
            Row("OnChange", "watch a", "A"), Row("OnInsert", "line one\r\nline two"),
        };
        QCOMPARE(CommandsText(rows),
                 std::string("OnStart(begin)\r\nOnInsert(line one\r\nline two)\r\n"
                             "OnDelete(gone)\r\nOnChange.B(watch b)\r\nOnChange.A(watch a)\r\n"
                             "ReChange.A(undo a)"));
    }

    // The OnInsert command ends in a bracket of its own, so the reader cannot stop at the first
    // closing bracket. Comparing the rebuilt text with the source catches anything lost in
    // between.
    void ReadBackAsWritten() {
        const std::string text =
            "OnStart(delete from t)\r\nOnInsert(insert into log values ($ID))\r\n"
            "OnChange.PRICE(update x set p = #PRICE)\r\nReChange.PRICE(update x set p = 0)";
        std::vector<CommandRow> rows;
        QVERIFY(RowsFromCommands(text, rows));
        QCOMPARE(rows.size(), std::size_t(4));
        QCOMPARE(rows[2].Event, std::string("OnChange"));
        QCOMPARE(rows[2].Field, std::string("PRICE"));
        QCOMPARE(CommandsText(rows), text);
    }

    void RowChecks_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty command") << "OnEnd"
                                       << ""
                                       << "" << int(kCmdCommand) << "Введите команду";
        QTest::newRow("event twice")
            << "OnStart"
            << "x"
            << "" << int(kCmdEvent) << "Условие уже успользуется:\nOnStart";
        QTest::newRow("no field") << "OnChange"
                                  << "x"
                                  << "" << int(kCmdField) << "Введите имя поля";
        QTest::newRow("field twice") << "OnChange"
                                     << "x"
                                     << "A" << int(kCmdField) << "Имя поля уже успользуется:\nA";
        // Column -1 stands for an accepted row. Fields are unique per event only, so ReChange.A
        // may stand beside OnChange.A.
        QTest::newRow("rechange beside onchange") << "ReChange"
                                                  << "x"
                                                  << "A" << -1 << "";
    }
    void RowChecks() {
        QFETCH(QString, event);
        QFETCH(QString, command);
        QFETCH(QString, field);
        QFETCH(int, column);
        QFETCH(QString, message);
        // These two rows are what the row under test, at index 2, can collide with: the event
        // OnStart and the field A of OnChange.
        std::vector<CommandRow> rows = {Row("OnStart", "s"), Row("OnChange", "c", "A")};
        rows.push_back(Row(event.toUtf8().constData(), command.toUtf8().constData(),
                           field.toUtf8().constData()));
        std::string text;
        int at = -1;
        QCOMPARE(CheckCommandRow(rows, 2, text, at), column < 0);
        QCOMPARE(at, column);
        QCOMPARE(QString::fromStdString(text), message);
    }

    void FieldWithPointIsRefused() {
        std::string message;
        // In the written text a point parts the event from the field, as in OnChange.PRICE, so a
        // field name may not hold one. A command may.
        QVERIFY(!CheckCommandCell(kCmdField, "A.B", message));
        QCOMPARE(QString::fromStdString(message), QString("Недопустимое значение:\nA.B"));
        QVERIFY(CheckCommandCell(kCmdCommand, "select 1.5, 'x'", message));
    }
};

QTEST_GUILESS_MAIN(CommandRowsTest)
#include "CommandRowsTest.moc"
