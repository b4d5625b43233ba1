// LoadConnectionInfo against the three real data sources: the members the
// jobs read, the answers compared with direct SQLGetInfo calls, and the type
// list compared row by row with an independent read of SQLGetTypeInfo.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/Odbc.h"
#include "tests/support/TestSupport.h"

namespace vesmar {
namespace {

using test::Dbms;

// GoogleTest accepts only letters, digits and underscores in a parameter name, and each must be
// unique within the suite, so DbmsName has to return such text for every source.
std::string ParamName(const testing::TestParamInfo<Dbms>& info) {
    return test::DbmsName(info.param);
}

// What each data source of the test set really reports (sqliteodbc 0.9998,
// psqlodbc 13, MariaDB Connector/ODBC 3.1 with MariaDB 10.11).
struct Expected {
    // Key of the row: ExpectedFor compares it with the test parameter.
    Dbms Source;
    const char* DbmsName;
    // One of the SQL_TC_ values. SQL_TC_ALL means that DDL and DML may share a transaction,
    // SQL_TC_DDL_COMMIT that a DDL statement commits the open one.
    int TxnCapable;
    // When true, the loaded user name must equal the UID of the connection string; when false, it
    // must be empty.
    bool HasUserName;
    // 1 when table definitions accept a schema name, else 0. The test checks the member against
    // this value and again against the driver's SQL_SCHEMA_USAGE mask.
    int SchemaInTableDefinition;
    const char* IdentifierQuote;
    // One of the SQL_IC_ values, which tell how the source stores and compares unquoted
    // identifiers.
    int IdentifierCase;
};

const Expected kExpected[] = {
    {Dbms::Sqlite, "SQLite", SQL_TC_ALL, false, 0, "\"", SQL_IC_SENSITIVE},
    {Dbms::Postgres, "PostgreSQL", SQL_TC_ALL, true, 1, "\"", SQL_IC_LOWER},
    {Dbms::MariaDb, "MariaDB", SQL_TC_DDL_COMMIT, true, 0, "`", SQL_IC_MIXED},
};

// Searches the table by source. A source without a row falls through to the first one, SQLite's,
// so a new Dbms value needs its own row here or it is measured by SQLite's answers.
const Expected& ExpectedFor(Dbms dbms) {
    for (const Expected& e : kExpected) {
        if (e.Source == dbms)
            return e;
    }
    return kExpected[0];
}

// Asks the driver without going through LoadConnectionInfo, so the two results are independent. A
// refused question gives empty text, the same value that the record holds for an unanswered one.
std::string DirectText(SQLHDBC connection, SQLUSMALLINT type) {
    char buffer[1024] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLGetInfo(connection, type, buffer, sizeof buffer, &length)))
        return {};
    return buffer;
}

// For information types that ODBC defines as 16 bits wide. The variable must have exactly that
// width, because the driver writes through the pointer without knowing its type. A refused
// question counts as 0.
long DirectShort(SQLHDBC connection, SQLUSMALLINT type) {
    SQLUSMALLINT value = 0;
    if (!Succeeded(SQLGetInfo(connection, type, &value, sizeof value, nullptr)))
        return 0;
    return value;
}

// For information types that ODBC defines as 32 bits wide, bit masks among them. Asking for one of
// these through DirectShort would give the driver too small a target.
long DirectLong(SQLHDBC connection, SQLUSMALLINT type) {
    SQLUINTEGER value = 0;
    if (!Succeeded(SQLGetInfo(connection, type, &value, sizeof value, nullptr)))
        return 0;
    return static_cast<long>(value);
}

class ConnectionInfoTest : public testing::TestWithParam<Dbms> {
protected:
    // The order matters: the database must exist before the connection opens, and the record is
    // read from the open connection. A failed assertion here keeps the test body from running on a
    // half-built fixture.
    void SetUp() override {
        m_connect = test::FreshDatabase(GetParam(), m_dir);
        ASSERT_FALSE(m_connect.empty());
        std::string error;
        ASSERT_TRUE(m_connection.Connect(SharedEnvironment(), m_connect, error)) << error;
        LoadConnectionInfo(m_connection.Get(), m_info);
    }

    // Members are destroyed in reverse order, so the connection below goes before the directory
    // that was handed to FreshDatabase.
    test::TempDir m_dir;
    std::string m_connect;
    // Must stay open while a test runs: m_info.Handle is this same handle, and the tests send
    // further questions through it.
    ConnectionHandle m_connection;
    ConnectionInfo m_info;
};

TEST_P(ConnectionInfoTest, FillsTheMembersTheJobsRead) {
    const Expected& expected = ExpectedFor(GetParam());
    const SQLHDBC connection = m_connection.Get();
    EXPECT_EQ(m_info.Handle, connection);
    EXPECT_EQ(m_info.DbmsName, expected.DbmsName);
    EXPECT_EQ(m_info.TxnCapable, expected.TxnCapable);
    EXPECT_EQ(m_info.SchemaInTableDefinition, expected.SchemaInTableDefinition);
    EXPECT_EQ(m_info.IdentifierQuote, expected.IdentifierQuote);
    EXPECT_EQ(m_info.IdentifierCase, expected.IdentifierCase);
    // The reserved words: the data source's own and ODBC's, in upper case.
    for (const char* word : {"BY", "SELECT", "ORDER", "TABLE", "SCHEMA", "ROWS"}) {
        // Keywords is searched by exact text, so the words here are written in upper case as the
        // record keeps them.
        EXPECT_EQ(m_info.Keywords.count(word), 1u) << word;
    }
    // An ordinary table name must not count as reserved; this fails if the set takes in too much.
    EXPECT_EQ(m_info.Keywords.count("GOODS"), 0u);
    if (expected.HasUserName) {
        EXPECT_EQ(m_info.UserName, test::AttributeOf(m_connect, "UID"));
    } else {
        EXPECT_EQ(m_info.UserName, "");
    }

    // The rest agree with the driver's own answers.
    EXPECT_EQ(m_info.DbmsVersion, DirectText(connection, SQL_DBMS_VER));
    EXPECT_EQ(m_info.DriverName, DirectText(connection, SQL_DRIVER_NAME));
    EXPECT_EQ(m_info.DriverVersion, DirectText(connection, SQL_DRIVER_VER));
    EXPECT_EQ(m_info.OdbcVersion, DirectText(connection, SQL_ODBC_VER));
    EXPECT_EQ(m_info.DriverOdbcVersion, DirectText(connection, SQL_DRIVER_ODBC_VER));
    EXPECT_FALSE(m_info.DriverName.empty());
    // The limit is compared with the driver's answer instead of a fixed number, because it differs
    // between sources.
    EXPECT_EQ(m_info.MaxColumnNameLen, DirectShort(connection, SQL_MAX_COLUMN_NAME_LEN));
    EXPECT_GT(m_info.MaxColumnNameLen, 0);
    // One byte more than the limit leaves room for the terminating null: a limit of 64 gives a
    // buffer of 65.
    EXPECT_EQ(m_info.NameBufferSize(), m_info.MaxColumnNameLen + 1);
    EXPECT_EQ(m_info.OuterJoins, DirectText(connection, SQL_OUTER_JOINS));

    const long schemaUsage = DirectLong(connection, SQL_SCHEMA_USAGE);
    // The mask has one bit for each kind of statement that accepts a schema name; the record keeps
    // a plain 1 or 0 for each bit tested here.
    EXPECT_EQ(m_info.SchemaInProcedureCall, (schemaUsage & SQL_SU_PROCEDURE_INVOCATION) ? 1 : 0);
    EXPECT_EQ(m_info.SchemaInTableDefinition, (schemaUsage & SQL_SU_TABLE_DEFINITION) ? 1 : 0);

    SQLUSMALLINT describeParam = SQL_FALSE;
    SQLUSMALLINT procedureColumns = SQL_FALSE;
    // Without an answer to compare with, the checks below would mean nothing, so a failure here
    // ends the test.
    ASSERT_TRUE(Succeeded(SQLGetFunctions(connection, SQL_API_SQLDESCRIBEPARAM, &describeParam)));
    ASSERT_TRUE(
        Succeeded(SQLGetFunctions(connection, SQL_API_SQLPROCEDURECOLUMNS, &procedureColumns)));
    EXPECT_EQ(m_info.CanDescribeParam, describeParam == SQL_TRUE ? 1 : 0);
    EXPECT_EQ(m_info.CanProcedureColumns, procedureColumns == SQL_TRUE ? 1 : 0);
}

// The unread answers are kept by information name, each in its own form.
TEST_P(ConnectionInfoTest, KeepsTheOtherAnswersByName) {
    const SQLHDBC connection = m_connection.Get();
    // The form decides which Direct function asks the question, and so how wide the buffer is that
    // the driver fills.
    enum Kind { Short, Long, YesFlag };
    struct Case {
        const char* Name;
        SQLUSMALLINT Type;
        Kind Form;
    };
    const Case cases[] = {
        {"SQL_MAX_TABLE_NAME_LEN", SQL_MAX_TABLE_NAME_LEN, Short},
        {"SQL_MAX_SCHEMA_NAME_LEN", SQL_MAX_SCHEMA_NAME_LEN, Short},
        {"SQL_MAX_CATALOG_NAME_LEN", SQL_MAX_CATALOG_NAME_LEN, Short},
        {"SQL_CURSOR_COMMIT_BEHAVIOR", SQL_CURSOR_COMMIT_BEHAVIOR, Short},
        {"SQL_NULL_COLLATION", SQL_NULL_COLLATION, Short},
        {"SQL_MAX_STATEMENT_LEN", SQL_MAX_STATEMENT_LEN, Long},
        {"SQL_DEFAULT_TXN_ISOLATION", SQL_DEFAULT_TXN_ISOLATION, Long},
        {"SQL_MAX_CHAR_LITERAL_LEN", SQL_MAX_CHAR_LITERAL_LEN, Long},
        {"SQL_COLUMN_ALIAS", SQL_COLUMN_ALIAS, YesFlag},
        {"SQL_LIKE_ESCAPE_CLAUSE", SQL_LIKE_ESCAPE_CLAUSE, YesFlag},
        {"SQL_MULT_RESULT_SETS", SQL_MULT_RESULT_SETS, YesFlag},
        {"SQL_ACCESSIBLE_TABLES", SQL_ACCESSIBLE_TABLES, YesFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        long expected = 0;
        switch (c.Form) {
            case Short:
                expected = DirectShort(connection, c.Type);
                break;
            case Long:
                expected = DirectLong(connection, c.Type);
                break;
            case YesFlag:
                // ODBC answers these questions with the text "Y" or "N". Only "Y" becomes 1; "N",
                // empty text and a failed call all become 0.
                expected = DirectText(connection, c.Type) == "Y" ? 1 : 0;
                break;
        }
        // The name must be present before at() reads it below, since at() throws for a missing
        // key.
        ASSERT_EQ(m_info.OtherInfo.count(c.Name), 1u);
        EXPECT_EQ(m_info.OtherInfo.at(c.Name), expected);
    }

    // Bit masks become one flag per bit.
    struct BitCase {
        const char* Name;
        SQLUSMALLINT Type;
        // Bit positions counted from 0, not mask values: position 2 stands for the mask 4.
        std::vector<int> Bits;
    };
    const BitCase bitCases[] = {
        {"SQL_TXN_ISOLATION_OPTION", SQL_TXN_ISOLATION_OPTION, {0, 1, 2, 3}},
        {"SQL_GETDATA_EXTENSIONS", SQL_GETDATA_EXTENSIONS, {0, 1, 2, 3}},
        {"SQL_SUBQUERIES", SQL_SUBQUERIES, {0, 1, 2, 3, 4}},
        {"SQL_CATALOG_USAGE", SQL_CATALOG_USAGE, {0, 1, 2, 3, 4}},
        {"SQL_ALTER_TABLE", SQL_ALTER_TABLE, {0, 1}},
    };
    for (const BitCase& c : bitCases) {
        const long mask = DirectLong(connection, c.Type);
        for (int bit : c.Bits) {
            // Each bit has its own entry, the position in brackets after the name: bit 2 of
            // SQL_SUBQUERIES is "SQL_SUBQUERIES[2]".
            const std::string name = std::string(c.Name) + "[" + std::to_string(bit) + "]";
            SCOPED_TRACE(name);
            ASSERT_EQ(m_info.OtherInfo.count(name), 1u);
            // Shifts the wanted bit down to the lowest place. With a mask of 5, bits 0 and 2 give
            // 1 and bit 1 gives 0.
            EXPECT_EQ(m_info.OtherInfo.at(name), (mask >> bit) & 1);
        }
    }
}

// One row of SQLGetTypeInfo read column by column with SQLGetData.
_TYPE_INFO ReadTypeRow(SQLHSTMT statement) {
    // Reads a column as text, with NULL as empty text. The limit counts the terminating null, so a
    // limit of 10 keeps at most 9 characters.
    auto text = [&](SQLUSMALLINT column, std::size_t limit) {
        char buffer[512] = {};
        SQLLEN indicator = 0;
        SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (indicator == SQL_NULL_DATA)
            return std::string();
        // What a bound buffer of `limit` bytes holds.
        return std::string(buffer).substr(0, limit - 1);
    };
    // Reads a column as an integer, with NULL as 0, so a type without a scale or an unsigned
    // attribute compares as 0 or false.
    auto number = [&](SQLUSMALLINT column) {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        SQLGetData(statement, column, SQL_C_SLONG, &value, 0, &indicator);
        return indicator == SQL_NULL_DATA ? 0 : static_cast<int>(value);
    };
    _TYPE_INFO type;
    // The columns are read in rising order, 1 to 15. ODBC lets a driver refuse SQLGetData for a
    // column before the last one read, so keep this order when adding a member.
    type.TypeName = text(1, 100);
    type.DataType = number(2);
    type.ColumnSize = number(3);
    type.LiteralPrefix = text(4, 10);
    type.LiteralSuffix = text(5, 10);
    type.CreateParams = text(6, 100);
    // Only 1, SQL_NULLABLE, counts as true; the answers "no nulls" (0) and "unknown" (2) both
    // become false.
    type.IsNullable = number(7) == 1;
    type.CaseSensitive = number(8) == 1;
    // Kept as a number, because ODBC defines more than two degrees of searchability.
    type.Searchable = number(9);
    type.IsUnsigned = number(10) == 1;
    type.FixedPrecScale = number(11) == 1;
    type.AutoUniqueValue = number(12) == 1;
    type.LocalTypeName = text(13, 100);
    type.MinimumScale = number(14);
    type.MaximumScale = number(15);
    return type;
}

TEST_P(ConnectionInfoTest, TypeListIsEveryTypeInDriverOrder) {
    StatementHandle statement;
    ASSERT_TRUE(statement.Allocate(m_connection.Get()));
    ASSERT_TRUE(Succeeded(SQLGetTypeInfo(statement.Get(), SQL_ALL_TYPES)));
    TypeList direct;
    while (Succeeded(SQLFetch(statement.Get()))) direct.push_back(ReadTypeRow(statement.Get()));
    // Closes the cursor before the comparison; the rows are already held in direct.
    statement.Free();

    // Without this check, two empty lists would agree and the test would pass without comparing a
    // type.
    ASSERT_FALSE(m_info.Types.empty());
    // Equal sizes are asserted first because the loop uses one index for both lists.
    ASSERT_EQ(m_info.Types.size(), direct.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        const _TYPE_INFO& got = m_info.Types[i];
        const _TYPE_INFO& want = direct[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + want.TypeName);
        EXPECT_EQ(got.TypeName, want.TypeName);
        EXPECT_EQ(got.DataType, want.DataType);
        EXPECT_EQ(got.ColumnSize, want.ColumnSize);
        EXPECT_EQ(got.LiteralPrefix, want.LiteralPrefix);
        EXPECT_EQ(got.LiteralSuffix, want.LiteralSuffix);
        EXPECT_EQ(got.CreateParams, want.CreateParams);
        EXPECT_EQ(got.IsNullable, want.IsNullable);
        EXPECT_EQ(got.CaseSensitive, want.CaseSensitive);
        EXPECT_EQ(got.Searchable, want.Searchable);
        EXPECT_EQ(got.IsUnsigned, want.IsUnsigned);
        EXPECT_EQ(got.FixedPrecScale, want.FixedPrecScale);
        EXPECT_EQ(got.AutoUniqueValue, want.AutoUniqueValue);
        EXPECT_EQ(got.LocalTypeName, want.LocalTypeName);
        EXPECT_EQ(got.MinimumScale, want.MinimumScale);
        EXPECT_EQ(got.MaximumScale, want.MaximumScale);
    }
}

TEST_P(ConnectionInfoTest, TypeListHasAnIntegerAndAVarcharType) {
    for (int dataType : {SQL_INTEGER, SQL_VARCHAR}) {
        SCOPED_TRACE(dataType);
        // Points into m_info.Types, which does not change during the test, so the pointer stays
        // valid after the loop.
        const _TYPE_INFO* found = nullptr;
        for (const _TYPE_INFO& type : m_info.Types) {
            if (type.DataType == dataType) {
                found = &type;
                break;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_FALSE(found->TypeName.empty());
        EXPECT_GT(found->ColumnSize, 0);
    }
}

// Loading into a used record forgets what the previous connection said.
TEST_P(ConnectionInfoTest, ReloadReplacesEverything) {
    ConnectionInfo info;
    info.UserName = "stale user";
    info.DbmsName = "stale";
    // The stale values are ones that no source in kExpected reports, so a member left alone by the
    // load shows up as a difference.
    info.TxnCapable = 99;
    info.OtherInfo["stale"] = 1;
    // If the load appended to the list instead of replacing it, the size compared at the end would
    // be too large by 500.
    info.Types.resize(500);
    LoadConnectionInfo(m_connection.Get(), info);
    EXPECT_EQ(info.UserName, m_info.UserName);
    EXPECT_EQ(info.DbmsName, m_info.DbmsName);
    EXPECT_EQ(info.TxnCapable, m_info.TxnCapable);
    EXPECT_EQ(info.OtherInfo.count("stale"), 0u);
    EXPECT_EQ(info.OtherInfo, m_info.OtherInfo);
    EXPECT_EQ(info.Types.size(), m_info.Types.size());
}

INSTANTIATE_TEST_SUITE_P(AllDbms, ConnectionInfoTest, testing::ValuesIn(test::AllDbms()),
                         ParamName);

// A handle that is not connected answers every question with an error: the
// record stays empty and the name buffers still have room.
TEST(ConnectionInfoUnansweredTest, UnconnectedHandleLeavesEverythingEmpty) {
    // The handle is allocated but never connected, so it is a valid handle for which the driver
    // manager has no driver to ask.
    SQLHDBC handle = SQL_NULL_HDBC;
    ASSERT_TRUE(Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, SharedEnvironment().Get(), &handle)));
    ConnectionInfo info;
    info.DbmsName = "stale";
    LoadConnectionInfo(handle, info);
    // Freed before the checks, which read only the record; the handle's value is compared below
    // but no longer used for a call.
    SQLFreeHandle(SQL_HANDLE_DBC, handle);

    EXPECT_EQ(info.Handle, handle);
    EXPECT_EQ(info.UserName, "");
    EXPECT_EQ(info.DbmsName, "");
    EXPECT_EQ(info.MaxColumnNameLen, 0);
    EXPECT_EQ(info.TxnCapable, 0);
    EXPECT_EQ(info.CanDescribeParam, 0);
    EXPECT_EQ(info.SchemaInTableDefinition, 0);
    EXPECT_TRUE(info.Types.empty());
    // Names may be present here, but none may carry a value other than 0. With a null handle, the
    // next test expects no names at all.
    for (const auto& [name, value] : info.OtherInfo) EXPECT_EQ(value, 0) << name;
    // An unknown limit of 0 must not lead to a buffer of one byte; 129 is room for 128 characters
    // and the terminating null.
    EXPECT_GE(info.NameBufferSize(), 129) << "room for a name although the limit is unknown";
}

// No question can be put to a null handle, yet the record must still be cleared of what it held
// before.
TEST(ConnectionInfoUnansweredTest, NullHandleLeavesAnEmptyRecord) {
    ConnectionInfo info;
    info.UserName = "stale";
    info.Types.resize(3);
    LoadConnectionInfo(SQL_NULL_HDBC, info);
    EXPECT_EQ(info.Handle, nullptr);
    EXPECT_EQ(info.UserName, "");
    EXPECT_TRUE(info.Types.empty());
    EXPECT_TRUE(info.OtherInfo.empty());
}

}  // namespace
}  // namespace vesmar
