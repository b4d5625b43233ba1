// The source page's query check: the main table test, the references, and
// the prepare against SQLite and PostgreSQL over the page's own connection.

#include <QTest>

#include "UiTestSupport.h"
#include "ui/QueryCheck.h"

using namespace vesmar;
using namespace vesmar::test;

// Lets Dbms be a test data column. The macro has to stand at global scope, outside any namespace,
// and before the first addColumn<Dbms>.
Q_DECLARE_METATYPE(vesmar::test::Dbms)

class QueryCheckTest : public QObject {
    Q_OBJECT

private slots:
    // A select passes only when its list is a single star, with or without a table prefix; a
    // further column beside the star fails it. Text without a select, such as a procedure call,
    // passes.
    void SelectStar_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("passes");
        QTest::newRow("star") << "select * from goods" << true;
        QTest::newRow("qualified star") << "SELECT G.* FROM goods g" << true;
        QTest::newRow("star and column") << "select *, id from goods" << false;
        QTest::newRow("columns") << "select id, name from goods" << false;
        QTest::newRow("no select") << "{call fill_goods}" << true;
    }
    void SelectStar() {
        QFETCH(QString, query);
        QFETCH(bool, passes);
        std::string message;
        // The query is put in lower case first, so "SELECT G.*" arrives as "select g.*". The
        // message must stay empty on success.
        QCOMPARE(CheckSelectStar(query.toLower().toStdString(), message), passes);
        QCOMPARE(QString::fromStdString(message),
                 passes ? QString() : QString("Невозможно определить основную таблицу"));
    }

    // A reference starts with ":" or "$" and may carry a type in brackets; the whole of it becomes
    // one "?". So ":D(D)" and "$N(N,10,2)" give one mark each.
    void References_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<QString>("message");
        QTest::newRow("parameter") << "select * from t where id = :ID"
                                   << "select * from t where id = ?"
                                   << "";
        QTest::newRow("typed") << "where d = :D(D) and n = $N(N,10,2)"
                               << "where d = ? and n = ?"
                               << "";
        // Question marks already in the text are removed, even inside quotes, so each mark in the
        // result stands for a reference. This is also why "  ? " counts as empty: only blanks
        // remain.
        QTest::newRow("question marks") << "select '?' , $A"
                                        << "select '' , ?"
                                        << "";
        QTest::newRow("empty") << "  ? "
                               << ""
                               << "Пустое выражение";
        // The bracket after P is never closed. The message names the parameter without its colon.
        QTest::newRow("unclosed") << "select :P(N,10 from t"
                                  << ""
                                  << "Ошибка синтаксиса параметра:\nP";
    }
    void References() {
        QFETCH(QString, text);
        QFETCH(QString, replaced);
        QFETCH(QString, message);
        // ReplaceReferences changes this string in place, and "out" receives the error text. After
        // a failure only the message is compared, so the state of the string is left open.
        std::string work = text.toStdString();
        std::string out;
        QCOMPARE(ReplaceReferences(work, out), message.isEmpty());
        QCOMPARE(QString::fromStdString(out), message);
        if (message.isEmpty())
            QCOMPARE(QString::fromStdString(work), replaced);
    }

    void AgainstTheSource_data() {
        QTest::addColumn<Dbms>("dbms");
        QTest::newRow("SQLite") << Dbms::Sqlite;
        QTest::newRow("PostgreSQL") << Dbms::Postgres;
    }
    void AgainstTheSource() {
        QFETCH(Dbms, dbms);
        TempDir dir;
        const std::string connect = FreshDatabase(dbms, dir);
        QVERIFY(!connect.empty());
        ExecSql(connect, {"create table goods (id integer, name varchar(20))"});

        CPageConnection connection;
        // The query holds ":ID", so it can only be prepared once the reference has become a "?"
        // mark.
        QueryCheckResult right =
            CheckQuery(connection, connect, 0, "select id, name from goods where id = :ID");
        QVERIFY2(right.Passed && right.Message.empty(), right.Message.c_str());
        QVERIFY(connection.IsOpen());
        // Kept to show later that the failed check neither closed nor replaced the connection.
        const SQLHDBC first = connection.Get();

        QueryCheckResult wrong = CheckQuery(connection, connect, 0, "select nosuch from goods");
        QVERIFY(!wrong.Passed);
        QVERIFY(!wrong.Message.empty());
        QVERIFY(QString::fromStdString(wrong.Message).contains("nosuch", Qt::CaseInsensitive));
        // A connection string may have no password. The guard is needed because find() with an
        // empty string returns 0 and not npos, which would fail the check.
        const std::string password = AttributeOf(connect, "PWD");
        if (!password.empty())
            QVERIFY(wrong.Message.find(password) == std::string::npos);
        QCOMPARE(connection.Get(), first);  // one connection for the page

        // Table and column both exist, and a column list passed with 0 as the third argument. With
        // 1 it is refused, in line with what CheckSelectStar does with a column list.
        QueryCheckResult copy = CheckQuery(connection, connect, 1, "select id from goods");
        QVERIFY(!copy.Passed);
    }

    // An unreachable source: the message names the connection without its
    // password, and the page may still be left.
    void UnreachableSource() {
        const std::string connect =
            "DRIVER=PostgreSQL "
            "Unicode;SERVER=127.0.0.1;PORT=1;DATABASE=x;UID=someone;PWD=TopSecret1";
        CPageConnection connection;
        QueryCheckResult result = CheckQuery(connection, connect, 0, "select 1");
        // Passed and Message are independent: here the check passes and still has something to
        // report, so a caller must look at the message even on success.
        QVERIFY(result.Passed);
        const QString message = QString::fromStdString(result.Message);
        QVERIFY2(message.startsWith("Ошибка соединения с БД источника:\n"), qPrintable(message));
        QVERIFY(message.contains("UID=someone"));
        QVERIFY(!message.contains("TopSecret1"));
        // A failed attempt must not leave the connection marked as open.
        QVERIFY(!connection.IsOpen());
    }
};

// No widgets are used, so a core application without a GUI is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(QueryCheckTest)
#include "QueryCheckTest.moc"
