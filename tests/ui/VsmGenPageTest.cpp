// The source page: its page check and the query check against SQLite and
// PostgreSQL data sources named in the test's own odbc.ini.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/VsmGenPage.h"

using namespace vesmar;
using namespace vesmar::test;

// Needed for the Dbms column of the test data, which is stored in a QVariant.
Q_DECLARE_METATYPE(vesmar::test::Dbms)

namespace {

// Finds a control through the label whose buddy it is. The text must match exactly, colon
// included. The result is null when no label matches, or when the buddy is missing or of another
// type than T.
template <typename T>
T* ByLabel(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text)
            return qobject_cast<T*>(label->buddy());
    }
    return nullptr;
}

// The data source of `dbms` as the card hands it to the page: its DSN and
// the user and password of the card's fields.
std::string PageConnect(Dbms dbms, const TempDir& dir) {
    const std::string connect = FreshDatabase(dbms, dir);
    // One name per DBMS: the driver manager may keep a data source it read.
    const std::string name = std::string("vsm_page_") + DbmsName(dbms);
    // DataSourceOf() leaves out the user and password, so the section does not contain them and
    // the returned string has to supply them.
    UseOwnDataSources(dir, {{name, DataSourceOf(connect)}});
    // The table is made over the direct connection string; the page will reach the same database
    // through the DSN.
    ExecSql(connect, {"create table goods (id integer, name varchar(20))"});
    return "DSN=" + name + ";UID=" + AttributeOf(connect, "UID") +
           ";PWD=" + AttributeOf(connect, "PWD");
}

}  // namespace

class VsmGenPageTest : public QObject {
    Q_OBJECT

private slots:
    void QueryCheckOnLeaving_data() {
        QTest::addColumn<Dbms>("dbms");
        QTest::newRow("SQLite") << Dbms::Sqlite;
        QTest::newRow("PostgreSQL") << Dbms::Postgres;
    }
    void QueryCheckOnLeaving() {
        QFETCH(Dbms, dbms);
        TempDir dir;
        const std::string connect = PageConnect(dbms, dir);
        const std::string password = AttributeOf(connect, "PWD");
        _VSM_INFO job;
        job.Name = "j";
        // The table exists but the column does not, so the query has to be tried against the
        // database to be refused.
        job.Source = "select nosuch from goods";
        CVsmGenPage page;
        page.SetJob(job, connect);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!page.LeavePage());
        QVERIFY2(text.contains("nosuch", Qt::CaseInsensitive), qPrintable(text));
        // Every string contains the empty string, so without this condition the check would fail
        // for a data source that has no password.
        if (!password.empty())
            QVERIFY(!text.contains(QString::fromStdString(password)));

        auto* query = ByLabel<QPlainTextEdit>(&page, "SQL запрос таблицы источника:");
        // A query with a parameter passes although no value is given for :ID.
        query->setPlainText("select id, name from goods where id = :ID");
        QVERIFY(page.LeavePage());

        // COPY wants one "*"; COMPLEX a subtable query.
        ByLabel<QComboBox>(&page, "Схема:")->setCurrentIndex(kCopy);
        // An answer serves one box, so a new one is arranged before each refusal that is expected.
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!page.LeavePage());
        QCOMPARE(text, QString("Невозможно определить основную таблицу"));
        // A star qualified by the table alias satisfies COPY as well.
        query->setPlainText("select g.* from goods g");
        QVERIFY(page.LeavePage());
        auto* sub = ByLabel<QPlainTextEdit>(&page, "SQL запрос субтаблицы:");
        // The scheme is still COPY, which takes no subtable query. The same text is accepted below
        // as soon as the scheme is COMPLEX.
        sub->setPlainText("select * from goods where id = $ID");
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!page.LeavePage());
        QCOMPARE(text, QString("SQL запрос субтаблицы не может использоваться"));
        ByLabel<QComboBox>(&page, "Схема:")->setCurrentIndex(kComplex);
        QVERIFY(page.LeavePage());

        _VSM_INFO stored;
        // Store() comes before StoreJob(), which then fills the record handed to it.
        page.Store();
        page.StoreJob(stored);
        QCOMPARE(stored.Schema, int(kComplex));
        QCOMPARE(stored.SubSQL, std::string("select * from goods where id = $ID"));
    }

    void UnreachableSourceMayBeLeft() {
        _VSM_INFO job;
        job.Name = "j";
        job.Source = "select 1";
        CVsmGenPage page;
        page.SetJob(job, "DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=1;UID=me;PWD=Secret77");
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        // Unlike a faulty query, a failed connection is reported but does not hold the user on the
        // page.
        QVERIFY(page.LeavePage());
        QVERIFY(text.startsWith("Ошибка соединения с БД источника:\n"));
        // The message repeats the connection string with its user but without the password.
        QVERIFY(text.contains("UID=me"));
        QVERIFY(!text.contains("Secret77"));
    }

    void EmptyFieldsAreRefused() {
        CVsmGenPage page;
        // A default job has neither name nor query. The name is asked for first, and the query
        // once a name is entered.
        page.SetJob(_VSM_INFO(), "DSN=none");
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QString& text = LastModalText();
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!page.LeavePage());
        QCOMPARE(text, QString("Введите наименование"));
        ByLabel<QLineEdit>(&page, "Наименование:")->setText("x");
        AnswerBox(QMessageBox::Ok);
        QVERIFY(!page.LeavePage());
        QCOMPARE(text, QString("Введите SQL запрос таблицы источника"));
    }

    // With the page never shown, leaving it must not check anything: "whatever" is no valid query,
    // and no answer is arranged for a message box. The job's values have to come back unchanged.
    void NeverShownGivesItsValuesBack() {
        _VSM_INFO job;
        job.Name = "n";
        job.Source = "whatever";
        job.Schema = kCopy;
        CVsmGenPage page;
        page.SetJob(job, "DSN=none");
        QVERIFY(page.LeavePage());
        page.Store();
        _VSM_INFO stored;
        page.StoreJob(stored);
        QCOMPARE(stored.Source, job.Source);
        QCOMPARE(stored.Schema, int(kCopy));
    }
};

QTEST_MAIN(VsmGenPageTest)
#include "VsmGenPageTest.moc"
