/*
 * Exercises splitting an ODBC connect string into data source, user, password and remaining
 * attributes, and building a string from those parts again. The split result carries the state
 * between the two steps: besides the values it records which keys were present, and the build uses
 * that to decide which empty keys to write. Most checks therefore split, optionally edit one
 * field, build, and then compare either the text or a second split. Braced values, repeated keys
 * and letter case are the main edge cases.
 */
#include <QTest>

#include "ui/ConnectFields.h"

using namespace vesmar;

class ConnectFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void RoundTrip_data() {
        QTest::addColumn<QString>("connect");
        QTest::newRow("three keys") << "DSN=shop;UID=reader;PWD=secret";
        QTest::newRow("driver and file") << "DRIVER=SQLite3;Database=/srv/shop.db";
        QTest::newRow("server attributes")
            << "DRIVER=PostgreSQL Unicode;SERVER=db1;PORT=5432;DATABASE=stock;UID=vesmar;PWD=x";
        // Inside braces a semicolon is part of the value and a doubled closing brace stands for
        // one, so this value reads p;q}r.
        QTest::newRow("braced password") << "DSN=a;UID=b;PWD={p;q}}r}";
        QTest::newRow("dsn with port") << "DSN=a;UID=b;PWD=c;Port=5433;SSLmode=require";
    }
    // Split, then built back unedited: every attribute is still there.
    void RoundTrip() {
        // The two splits are compared, not the two strings, because building may move the edited
        // keys to the front and change braces or letter case without changing any value.
        QFETCH(QString, connect);
        const ConnectFields fields = SplitConnectString(connect.toStdString());
        const ConnectFields again = SplitConnectString(BuildConnectString(fields));
        QCOMPARE(again.Dsn, fields.Dsn);
        QCOMPARE(again.Uid, fields.Uid);
        QCOMPARE(again.Pwd, fields.Pwd);
        QCOMPARE(again.Other, fields.Other);
    }

    // Keys are matched without regard to case, so uid and Pwd are taken out wherever they stand,
    // and what is left closes up in its old order.
    void SplitKeepsOtherAttributesInOrder() {
        const ConnectFields fields =
            SplitConnectString("DRIVER=PostgreSQL Unicode;SERVER=db1;uid=vesmar;PORT=5432;Pwd=s");
        QCOMPARE(fields.Dsn, std::string());
        // HasDsn tells a missing DSN key from one with an empty value; Dsn alone is empty in both
        // cases.
        QVERIFY(!fields.HasDsn);
        QCOMPARE(fields.Uid, std::string("vesmar"));
        QCOMPARE(fields.Pwd, std::string("s"));
        QCOMPARE(fields.Other, std::string("DRIVER=PostgreSQL Unicode;SERVER=db1;PORT=5432"));
    }

    void Split_data() {
        QTest::addColumn<QString>("connect");
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("other");
        // A braced value that holds "key=" is one value of its own item.
        QTest::newRow("PWD= inside another value") << "DSN=a;Server={h;PWD=x;UID=y};UID=u;PWD=p"
                                                   << "a"
                                                   << "u"
                                                   << "p"
                                                   << "Server={h;PWD=x;UID=y}";
        QTest::newRow("DSN= inside the password") << "PWD={p;DSN=evil;UID=z};DSN=a;UID=u"
                                                  << "a"
                                                  << "u"
                                                  << "p;DSN=evil;UID=z"
                                                  << "";
        // The driver takes the last of a repeated key; the earlier ones go.
        QTest::newRow("repeated password") << "DSN=a;PWD=old;UID=u;pwd={new;er}"
                                           << "a"
                                           << "u"
                                           << "new;er"
                                           << "";
        // Unlike the three known keys, a repeated other key is not reduced to its last value. Both
        // Port=1 and PORT=2 stay, with their spelling and order, and the driver is left to choose.
        QTest::newRow("repeated other key") << "DRIVER=X;Port=1;UID=u;PORT=2"
                                            << ""
                                            << "u"
                                            << ""
                                            << "DRIVER=X;Port=1;PORT=2";
        // Blanks around keys, values and braces are dropped, so " dsn = a " gives a and "PwD = {x}
        // " gives x.
        QTest::newRow("blanks and case") << " dsn = a ; Uid=u;PwD = {x} "
                                         << "a"
                                         << "u"
                                         << "x"
                                         << "";
        // The closing semicolon must not leave an empty item in Other, and {} is an empty value,
        // not the two brace characters.
        QTest::newRow("empty values and trailing ;") << "DSN=;UID=u;PWD={};"
                                                     << ""
                                                     << "u"
                                                     << ""
                                                     << "";
    }
    void Split() {
        QFETCH(QString, connect);
        QFETCH(QString, dsn);
        QFETCH(QString, uid);
        QFETCH(QString, pwd);
        QFETCH(QString, other);
        const ConnectFields fields = SplitConnectString(connect.toStdString());
        QCOMPARE(QString::fromStdString(fields.Dsn), dsn);
        QCOMPARE(QString::fromStdString(fields.Uid), uid);
        QCOMPARE(QString::fromStdString(fields.Pwd), pwd);
        QCOMPARE(QString::fromStdString(fields.Other), other);
        // Built back, the string gives the driver the same values.
        const ConnectFields again = SplitConnectString(BuildConnectString(fields));
        QCOMPARE(again.Dsn, fields.Dsn);
        QCOMPARE(again.Uid, fields.Uid);
        QCOMPARE(again.Pwd, fields.Pwd);
        QCOMPARE(again.Other, fields.Other);
    }

    void Build_data() {
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("expected");
        // Only the three keys: the card's own form, also with empty values.
        QTest::newRow("three keys") << "DSN=shop;UID=r;PWD=p"
                                    << "w"
                                    << "DSN=shop;UID=w;PWD=p";
        // With no other attributes the three keys are written even when nothing was loaded, so an
        // empty string does not come back empty.
        QTest::newRow("empty row") << ""
                                   << ""
                                   << "DSN=;UID=;PWD=";
        QTest::newRow("dsn only") << "DSN=shop"
                                  << ""
                                  << "DSN=shop;UID=;PWD=";
        // Other attributes: a key the string lacked and whose field stays
        // empty is not added; edited keys come first.
        QTest::newRow("driver, no user") << "DRIVER=SQLite3;Database=/x.db"
                                         << ""
                                         << "DRIVER=SQLite3;Database=/x.db";
        QTest::newRow("driver, user typed") << "DRIVER=SQLite3;Database=/x.db"
                                            << "u"
                                            << "UID=u;DRIVER=SQLite3;Database=/x.db";
        // The loaded string had a UID, so emptying the field writes "UID=" instead of dropping the
        // key. In the "driver, no user" row the key was never there and stays out.
        QTest::newRow("user emptied stays") << "DRIVER=X;UID=a;PWD=b;PORT=1"
                                            << ""
                                            << "UID=;PWD=b;DRIVER=X;PORT=1";
    }
    void Build() {
        QFETCH(QString, loaded);
        QFETCH(QString, uid);
        QFETCH(QString, expected);
        ConnectFields fields = SplitConnectString(loaded.toStdString());
        // Only the user is replaced. The record of which keys were present comes from the split,
        // so an edit has to change the split result; filling a fresh ConnectFields would lose it.
        fields.Uid = uid.toStdString();
        QCOMPARE(QString::fromStdString(BuildConnectString(fields)), expected);
    }

    // The long key "password" is not the same as PWD: the whole item, key and braces included,
    // goes to Hidden and not to Other, so Other holds no password. The build puts Hidden last,
    // which is why PORT now comes before it.
    void PasswordAttributeIsKeptApart() {
        const ConnectFields fields =
            SplitConnectString("DRIVER=MariaDB Unicode;SERVER=db;password={a;b};PORT=3306");
        QCOMPARE(fields.Other, std::string("DRIVER=MariaDB Unicode;SERVER=db;PORT=3306"));
        QCOMPARE(fields.Hidden, std::string("password={a;b}"));
        QCOMPARE(BuildConnectString(fields),
                 std::string("DRIVER=MariaDB Unicode;SERVER=db;PORT=3306;password={a;b}"));
        // Values of both password keys are collected in the order they stand, without braces; the
        // empty PWD at the end adds nothing.
        QCOMPARE(PasswordValues("PWD=x;PASSWORD={a;b};PWD="),
                 (std::vector<std::string>{"x", "a;b"}));
    }

    void PasswordWithSemicolonIsBraced() {
        // Filled by hand, without a split. Other is empty, so the plain three-key form applies and
        // UID is written although it was never set.
        ConnectFields fields;
        fields.Dsn = "a";
        // Both special characters are in the value: the semicolon forces the braces and the
        // closing brace is doubled, giving {x;y}}z}. Splitting has to undo both.
        fields.Pwd = "x;y}z";
        const std::string built = BuildConnectString(fields);
        QCOMPARE(built, std::string("DSN=a;UID=;PWD={x;y}}z}"));
        QCOMPARE(SplitConnectString(built).Pwd, std::string("x;y}z"));
    }
};

QTEST_GUILESS_MAIN(ConnectFieldsTest)
#include "ConnectFieldsTest.moc"
