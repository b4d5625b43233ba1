// The table page's list of destination tables from the catalog.

#include <QTest>
#include <algorithm>

#include "UiTestSupport.h"
#include "ui/TableList.h"

using namespace vesmar;
using namespace vesmar::test;

// Lets Dbms travel through the QVariant behind a test column. The macro specialises a Qt template
// and so must stand outside any other namespace.
Q_DECLARE_METATYPE(vesmar::test::Dbms)

class TableListTest : public QObject {
    Q_OBJECT

private slots:
    void ListsTheTables_data() {
        QTest::addColumn<Dbms>("dbms");
        QTest::newRow("SQLite") << Dbms::Sqlite;
        QTest::newRow("PostgreSQL") << Dbms::Postgres;
    }
    void ListsTheTables() {
        QFETCH(Dbms, dbms);
        TempDir dir;
        const std::string connect = FreshDatabase(dbms, dir);
        QVERIFY(!connect.empty());
        // The view is created to show that the list leaves views out.
        ExecSql(connect,
                {"create table shop_goods (id integer)", "create table shop_lines (id integer)",
                 "create view shop_view as select id from shop_goods"});
        CPageConnection connection;
        std::vector<std::string> tables;
        std::string message;
        QVERIFY2(ListTables(connection, connect, "", tables, message), message.c_str());
        // The list is captured by reference, so after the second ListTables() the same lambda
        // looks at the new contents.
        auto has = [&tables](const char* name) {
            return std::find(tables.begin(), tables.end(), name) != tables.end();
        };
        QVERIFY(has("shop_goods") && has("shop_lines"));
        QVERIFY(!has("shop_view"));

        // A second list queries the catalog again over the same connection.
        const SQLHDBC handle = connection.Get();
        // The table is added after the first list was read; a list kept from then would miss it.
        ExecSql(connect, {"create table shop_more (id integer)"});
        QVERIFY(ListTables(connection, connect, "", tables, message));
        QVERIFY(has("shop_more"));
        // An equal handle shows that the second call did not reconnect.
        QCOMPARE(connection.Get(), handle);
    }

    void UnreachableDestination() {
        CPageConnection connection;
        std::vector<std::string> tables;
        std::string message;
        // Port 1 on the local machine is expected to have no server, so connecting fails. The
        // message must report this without the password.
        QVERIFY(!ListTables(connection,
                            "DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=1;UID=u;PWD=Hidden9",
                            "", tables, message));
        QVERIFY(QString::fromStdString(message).startsWith("Ошибка соединения с БД приемника:\n"));
        QVERIFY(message.find("Hidden9") == std::string::npos);
        QVERIFY(tables.empty());
    }
};

// No widgets are used, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TableListTest)
#include "TableListTest.moc"
