// The DSN list holds the data sources of the odbc.ini the test names.

#include <QTest>
#include <algorithm>

#include "UiTestSupport.h"
#include "ui/DataSources.h"

using namespace vesmar;
using namespace vesmar::test;

class DataSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void ListsTheTestsDataSources() {
        TempDir dir;
        // Has to come before the listing, which reads the data sources set up here. One entry is
        // spelled out key by key, the other is derived from a connect string.
        UseOwnDataSources(dir,
                          {{"vsm_lite", {{"Driver", "SQLite3"}, {"Database", dir.File("a.db")}}},
                           {"vsm_pg", DataSourceOf(ServerConnectString(Dbms::Postgres))}});
        const std::vector<std::string> names = ListDataSources();
        // Looks for the names one by one, so neither the order of the list nor further entries
        // matter.
        QVERIFY(std::find(names.begin(), names.end(), "vsm_lite") != names.end());
        QVERIFY(std::find(names.begin(), names.end(), "vsm_pg") != names.end());
    }
};

QTEST_GUILESS_MAIN(DataSourcesTest)
#include "DataSourcesTest.moc"
