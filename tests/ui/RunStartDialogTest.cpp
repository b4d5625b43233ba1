// The run start dialog: the values parameters open with, the value check by
// type, jobs that cannot be ticked, and what the run driver does after OK
// with nothing ticked and after Cancel.

#include <QDate>
#include <QListWidget>
#include <QTest>
#include <ctime>

#include "engine/run/RunPipeline.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/EditGrid.h"
#include "ui/RunStartDialog.h"

using namespace vesmar;
using namespace vesmar::test;

namespace {

// Fills in just the type, name and stored value. `type` is an ODBC SQL type code; the tests here
// use 1 for text, 2 numeric, 4 integer, 9 date, 10 time, 11 timestamp, and 0 for a parameter
// without a type.
_FLD_INFO Parameter(int type, const std::string& name, const std::string& value) {
    _FLD_INFO parameter;
    parameter.SqlType = type;
    parameter.FieldName = name;
    parameter.ValueText = value;
    return parameter;
}

// `prepared` and `selected` are set apart from each other, so a test can build a job that is
// marked for running although it could not be prepared.
_VSM_INFO Job(const std::string& name, int prepared, int selected) {
    _VSM_INFO job;
    job.Name = name;
    job.Prepared = prepared;
    job.Selected = selected;
    return job;
}

}  // namespace

// Qt Test calls the private slots as tests, and a slot named like another with "_data" added
// supplies its rows. The slots share no members: each builds its own records, and the dialog
// changes those records in place.
class RunStartDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The column names and types must match the QFETCH lines of openingValues(), which look them
    // up by name at run time.
    void openingValues_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opens");
        // 2024-02-01 13:45 local time stands for "now".
        QTest::newRow("integer loses blanks") << 4 << "1 000 000"
                                              << "1000000";
        QTest::newRow("integer loses commas") << 4 << "1,000"
                                              << "1000";
        // A first character that cannot begin a number discards the whole text and gives "0"; the
        // digits after the "x" are not rescued.
        QTest::newRow("numeric beginning with a letter") << 2 << "x12"
                                                         << "0";
        QTest::newRow("empty numeric") << 2 << ""
                                       << "0";
        // The minus sign here and the separator in the next row are accepted as first characters,
        // so these values are not replaced by "0".
        QTest::newRow("negative numeric kept") << 2 << "-1.5"
                                               << "-1.5";
        QTest::newRow("numeric beginning with the separator") << 2 << ".5"
                                                              << ".5";
        QTest::newRow("empty date is today") << 9 << ""
                                             << "01.02.2024";
        // Neither day 32 nor month 13 exists, so the stored text counts as unreadable and is
        // handled like an empty one.
        QTest::newRow("unreadable date is today") << 9 << "32.13.2024"
                                                  << "01.02.2024";
        QTest::newRow("date kept") << 9 << "05.03.2023"
                                   << "05.03.2023";
        QTest::newRow("ODBC 3 date code") << 91 << ""
                                          << "01.02.2024";
        QTest::newRow("empty time is now") << 10 << ""
                                           << "13:45";
        QTest::newRow("empty timestamp is now") << 11 << ""
                                                << "01.02.2024 13:45";
        QTest::newRow("timestamp kept") << 11 << "05.03.2023 10:20"
                                        << "05.03.2023 10:20";
        QTest::newRow("empty text stays empty") << 1 << ""
                                                << "";
        // The blanks and the comma that an integer would lose must survive in a text.
        QTest::newRow("text kept as it is") << 1 << " a, b "
                                            << " a, b ";
    }
    void openingValues() {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(QString, opens);
        std::tm now{};
        // std::tm counts years from 1900 and months from 0, so 124 and 1 mean February 2024; the
        // day counts from 1.
        now.tm_year = 124;
        now.tm_mon = 1;
        now.tm_mday = 1;
        now.tm_hour = 13;
        now.tm_min = 45;
        // A negative value lets mktime work out whether daylight saving applies. A fixed 0 or 1
        // could shift the hour away from 13:45 in some time zones.
        now.tm_isdst = -1;
        // The moment is passed in, so the expected dates and times do not depend on the clock of
        // the machine.
        QCOMPARE(StartValueOnOpening(type, stored.toStdString(), std::mktime(&now)), opens);
    }

    void valueCheck_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("numeric digits") << 2 << "12.5" << true;
        // An empty number passes this check, while the empty date further down does not. Emptiness
        // is also looked at when OK is pressed, see emptyValueStopsOk().
        QTest::newRow("numeric empty") << 2 << "" << true;
        QTest::newRow("numeric minus") << 2 << "-3" << true;
        QTest::newRow("numeric letter first") << 2 << "a1" << false;
        QTest::newRow("integer plus first") << 4 << "+1" << false;
        // 2024 is a leap year, so 29 February is a real date and 30 February in the next row is
        // not; the check looks at the calendar, not just at the pattern.
        QTest::newRow("date") << 9 << "29.02.2024" << true;
        QTest::newRow("no such date") << 9 << "30.02.2024" << false;
        QTest::newRow("empty date") << 9 << "" << false;
        QTest::newRow("time") << 10 << "23:59" << true;
        QTest::newRow("no such time") << 10 << "24:10" << false;
        QTest::newRow("timestamp") << 11 << "01.02.2024 08:00" << true;
        // A date alone is enough for a timestamp, but once something follows the date it must be a
        // readable time, as the next row shows.
        QTest::newRow("timestamp without time") << 11 << "01.02.2024" << true;
        QTest::newRow("bad timestamp") << 11 << "01.02.2024 8 o'clock" << false;
        QTest::newRow("text") << 1 << "anything" << true;
        QTest::newRow("no type") << 0 << "" << true;
    }
    void valueCheck() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(StartValueValid(type, text), valid);
    }

    void opensWithCleanedValuesAndFirstValueInEdit() {
        // The two values need different treatment on opening: "1 234" loses its blank and becomes
        // "1234", and the empty date becomes today.
        std::vector<_FLD_INFO> parameters = {Parameter(4, "Количество", "1 234"),
                                             Parameter(9, "Дата", "")};
        std::vector<_VSM_INFO> jobs = {Job("Первый", 1, 1)};
        CVsmStartDlg dialog("Мой профиль", jobs, parameters);
        dialog.show();
        // The checks below look at the editing state and the focus, so the window has to be active
        // first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Мой профиль"));
        // In this grid column 1 holds the parameter name and column 2 its value; rows follow the
        // order of `parameters`.
        auto* grid = dialog.findChild<CEditGrid*>();
        QCOMPARE(grid->CellText(0, 1), QStringLiteral("Количество"));
        QCOMPARE(grid->CellText(0, 2), QStringLiteral("1234"));
        // The dialog reads the real clock here, so the expected text is computed rather than fixed
        // as in openingValues_data().
        QCOMPARE(grid->CellText(1, 2), QDate::currentDate().toString("dd.MM.yyyy"));
        QVERIFY(grid->IsEditing());
        QCOMPARE(grid->FocusRow(), 0);
        QCOMPARE(grid->FocusColumn(), 2);
        QVERIFY(grid->CellReadOnly(0, 1));
        // The records stay as they were until OK.
        QCOMPARE(parameters[0].ValueText, std::string("1 234"));

        // An empty title is replaced by a standard one. The same records can serve a second dialog
        // because the first was never accepted.
        CVsmStartDlg untitled("", jobs, parameters);
        QCOMPARE(untitled.windowTitle(), QStringLiteral("Передача данных"));
    }

    void invalidValueRefusedWithMessage() {
        std::vector<_FLD_INFO> parameters = {Parameter(1, "Текст", "a"),
                                             Parameter(2, "Сумма", "1")};
        std::vector<_VSM_INFO> jobs;
        CVsmStartDlg dialog("Профиль", jobs, parameters);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* grid = dialog.findChild<CEditGrid*>();
        // Row 1 is the numeric parameter; the text parameter in row 0 would accept "+5".
        grid->FocusCell(1, 2);
        QVERIFY(grid->EditFocusedCell());
        // The number editor keeps letters out; a "+" gets through it but
        // not through the check, and the editor stays open.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("+5"));
        // The typed text has replaced the "1" of the cell instead of being added to it.
        QCOMPARE(grid->EditorText(), QStringLiteral("+5"));
        // The answer must be arranged before EndEdit(), which opens the message box: the polling
        // timer then fires while the box is up and presses its button.
        PressInModal("OK");
        QVERIFY(!grid->EndEdit(true));
        QVERIFY(LastModalText().contains("Неверное значение"));
        QVERIFY(grid->IsEditing());
        // A refused value stays in the editor alone; the cell still holds the last accepted one.
        QCOMPARE(grid->CellText(1, 2), QStringLiteral("1"));
        // Focus may come back to the editor some time after the box has closed. The keys below go
        // to whatever widget has the focus, so the test waits for the line edit.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->inherits("QLineEdit"));
        // Home and Delete remove the leading "+", turning "+5" into "5", which passes the check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QVERIFY(grid->EndEdit(true));
        QCOMPARE(grid->CellText(1, 2), QStringLiteral("5"));
    }

    void unpreparedJobCannotBeTicked() {
        std::vector<_FLD_INFO> parameters;
        // Three cases: prepared but not selected, selected but not prepared, and both. The middle
        // one must open unticked in spite of its Selected = 1.
        std::vector<_VSM_INFO> jobs = {Job("Готов", 1, 0), Job("Сломан", 0, 1),
                                       Job("Выбран", 1, 1)};
        CVsmStartDlg dialog("Профиль", jobs, parameters);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* list = dialog.findChild<QListWidget*>();
        QCOMPARE(list->count(), 3);
        // The list shows a job name with one blank in front.
        QCOMPARE(list->item(1)->text(), QStringLiteral(" Сломан"));
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(list->item(2)->checkState(), Qt::Checked);
        QVERIFY(!(list->item(1)->flags() & Qt::ItemIsEnabled));

        // A click on the broken job's box changes nothing; "Отметить все"
        // leaves it out.
        const QRect box = list->visualItemRect(list->item(1));
        // The point lies 10 pixels in from the left edge at half the row's height, so the click is
        // aimed at the check box and not at the name.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          box.topLeft() + QPoint(10, box.height() / 2));
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        FindButton(&dialog, "Отметить все")->click();
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
        FindButton(&dialog, "OK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // OK writes the ticks back into the caller's records. Job 0 goes from 0 to 1 through the
        // button, and job 1 goes from 1 to 0 because it could not be ticked.
        QCOMPARE(jobs[0].Selected, 1);
        QCOMPARE(jobs[1].Selected, 0);
        QCOMPARE(jobs[2].Selected, 1);
    }

    void emptyValueStopsOk() {
        // The first two values are both empty, but the one with type 0 is allowed to be; OK must
        // therefore stop at row 1.
        std::vector<_FLD_INFO> parameters = {Parameter(0, "Без типа", ""),
                                             Parameter(1, "Текст", ""), Parameter(4, "Число", "7")};
        std::vector<_VSM_INFO> jobs = {Job("Первый", 1, 1)};
        CVsmStartDlg dialog("Профиль", jobs, parameters);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* grid = dialog.findChild<CEditGrid*>();
        PressInModal("OK");
        FindButton(&dialog, "OK")->click();
        // LastModalText() outlives a single test and may still hold an earlier message, so the
        // wait is for this particular text.
        QTRY_VERIFY(LastModalText().contains("Введите значение!"));
        QVERIFY(dialog.isVisible());
        // The focus has moved to the value cell that needs filling, passing over the untyped row
        // 0.
        QCOMPARE(grid->FocusRow(), 1);
        QCOMPARE(grid->FocusColumn(), 2);
        QCOMPARE(parameters[2].ValueText, std::string("7"));
        grid->SetCellText(1, 2, QStringLiteral("есть"));
        // Changing "7" to "8" makes the write-back on OK visible in the last record.
        grid->SetCellText(2, 2, QStringLiteral("8"));
        FindButton(&dialog, "OK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(parameters[0].ValueText, std::string());
        QCOMPARE(parameters[1].ValueText, std::string("есть"));
        QCOMPARE(parameters[2].ValueText, std::string("8"));
    }

    // The run driver after the dialog: OK with nothing ticked and Cancel
    // both run no job, yet the run itself is reported as reached.
    void runDriverAfterTheDialog_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("OK with nothing ticked") << "OK";
        QTest::newRow("Cancel") << "Отмена";
    }
    // The dialog is opened from inside RunPipeline(), so the folder, the feedback and the answer
    // all have to be in place before that call.
    void runDriverAfterTheDialog() {
        QFETCH(QString, answer);
        TempDir dir;
        const SqlitePipeline pipeline = MakeSqlitePipeline(dir, "two.ppl");
        UseFolderSettings(dir);
        StartDialogFeedback feedback;
        SetCurrentFeedback(&feedback);
        // Clearing the ticks first means that OK starts nothing, whatever was ticked on opening.
        // `answer` is captured by value because the lambda runs later, from a timer.
        WhenModal([answer](QWidget* dialog) {
            FindButton(dialog, "Снять отмет.")->click();
            FindButton(dialog, answer)->click();
        });
        const int result = RunPipeline(AppSettings().DirPpl + pipeline.File, "Два задания",
                                       kTransfer, true, nullptr);
        // `feedback` is a local object, so the global pointer is cleared before the first
        // comparison: a failing QCOMPARE returns from the function at once and would leave the
        // pointer dangling.
        SetCurrentFeedback(nullptr);
        QCOMPARE(result, 1);
        QCOMPARE(feedback.StartDialogs, 1);
        QCOMPARE(feedback.StartTitle, std::string("Два задания"));
        const std::string protocol = FolderProtocol(dir);
        QVERIFY2(protocol.find(">>> STOP VESMAR") != std::string::npos, protocol.c_str());
        // The protocol has the closing mark of the run but no line about a job being started.
        QVERIFY2(protocol.find("Запуск весмара") == std::string::npos, protocol.c_str());
        // The source holds qty 1, 4 and 8 and LIMIT defaults to 5, so a job that had run would
        // have left two rows in its table instead of none.
        QCOMPARE(QueryRows(pipeline.Connect, "select count(*) from first_items")[0][0],
                 std::string("0"));
        QCOMPARE(QueryRows(pipeline.Connect, "select count(*) from second_items")[0][0],
                 std::string("0"));
    }
};

QTEST_MAIN(RunStartDialogTest)
#include "RunStartDialogTest.moc"
