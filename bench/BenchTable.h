// The one table shape the benchmark copies: an integer key, two short texts,
// a NUMERIC(12,2), a DATE and a TIMESTAMP. Row i of the source is a pure
// function of i, so any table state can be rebuilt and checked. Buffers use
// the C types the engine binds for these SQL types (texts as UTF-8 with
// room for four bytes a character, NUMERIC as double), so that the driver
// does the same conversions in the engine run and in the raw loop.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "bench/OdbcKit.h"

namespace vesmar::bench {

inline constexpr int kColumnCount = 6;
inline constexpr int kNameChars = 20;
inline constexpr int kCityChars = 40;

struct BenchRow {
    SQLINTEGER Id = 0;
    char Name[kNameChars * 4 + 1] = {};
    char City[kCityChars * 4 + 1] = {};
    double Price = 0;
    SQL_DATE_STRUCT Born = {};
    SQL_TIMESTAMP_STRUCT Stamp = {};
    SQLLEN Indicator[kColumnCount] = {};
};

// Names of the tables; the source and destination live in different files
// (SQLite) or databases (PostgreSQL).
inline constexpr const char* kSourceTable = "bench_src";
inline constexpr const char* kDestTable = "bench_dst";

// "id,name,city,price,born,stamp", the column list of every statement.
const char* ColumnList();
// "create table NAME (...)" of the shape.
std::string CreateTableSql(const std::string& table);

// Row i of the source.
void MakeRow(long i, BenchRow& row);
// The row with its plain field `city` changed (REPLACE and FULL updates).
void ChangeRow(BenchRow& row);
// True when every value of the two rows is equal, as the engine compares.
bool SameValues(const BenchRow& a, const BenchRow& b);
// "id=5 name='...' ..." for reports.
std::string RowText(const BenchRow& row);

// Column c (0-based) of the row as a bound result column number c + 1.
void BindRowColumns(Statement& statement, BenchRow& row);
// Column c of the row as parameter `number`.
void BindRowParameter(Statement& statement, SQLUSMALLINT number, int column, BenchRow& row);

}  // namespace vesmar::bench
