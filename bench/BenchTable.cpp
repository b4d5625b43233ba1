/*
 * Builds benchmark rows from a row number alone, so the same number gives the same row again, and
 * binds such rows to ODBC statements. The order id, name, city, price, born, stamp is shared by
 * the column list, the create statement, the Indicator array and both bind functions, so a change
 * of columns has to reach all of them. Binding passes addresses inside the caller's BenchRow,
 * which must stay in place while the statement uses them.
 */
#include "bench/BenchTable.h"

#include <cstdio>
#include <cstring>

namespace vesmar::bench {
namespace {

// Civil date of a day number counted from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long days, SQLSMALLINT& year, SQLUSMALLINT& month, SQLUSMALLINT& day) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so it does
    // not disturb the month arithmetic. Day 0 of 1970 becomes 719468: era 4, year 369 of the era,
    // day 306 of that year, which ends as 1970-01-01.
    days += 719468;
    // Division truncates toward zero, so negative days are lowered first to round down; day -1
    // then falls in era -1.
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counts months from March as 0; day 306 gives 10, which is January.
    const long shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<SQLUSMALLINT>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<SQLUSMALLINT>(shifted < 10 ? shifted + 3 : shifted - 9);
    // January and February close the March-based year, so they belong to the next civil year.
    year = static_cast<SQLSMALLINT>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

const char* const kCities[] = {"Novosibirsk", "Tomsk",   "Omsk",  "Barnaul",
                               "Kemerovo",    "Irkutsk", "Chita", "Krasnoyarsk"};

}  // namespace

const char* ColumnList() {
    return "id,name,city,price,born,stamp";
}

std::string CreateTableSql(const std::string& table) {
    return "create table " + table +
           " (id integer not null, name varchar(20), city varchar(40), price numeric(12,2), "
           "born date, stamp timestamp)";
}

// Row 1000 is "Name 1000", "Novosibirsk, block 23", 79190.00, born 1985-08-05, stamped 2020-01-01
// 10:16:40. The number must not be negative, since i % 8 indexes kCities.
void MakeRow(long i, BenchRow& row) {
    row.Id = static_cast<SQLINTEGER>(i);
    std::snprintf(row.Name, sizeof row.Name, "Name %ld", i);
    std::snprintf(row.City, sizeof row.City, "%s, block %ld", kCities[i % 8], i % 977);
    // Works in whole cents, giving 0.00 to 99999.99, which fits numeric(12,2).
    row.Price = static_cast<double>((i * 7919) % 10000000) / 100.0;
    // Birth dates spread over 1950 to 2004, stamps 37 seconds apart from 2020 on.
    CivilFromDays(-7305 + (i * 13) % 20000, row.Born.year, row.Born.month, row.Born.day);
    const long seconds = i * 37;
    // The day advances once 86400 seconds are full: row 2336 is the first on 2 January, at
    // 00:00:32.
    CivilFromDays(18262 + seconds / 86400, row.Stamp.year, row.Stamp.month, row.Stamp.day);
    row.Stamp.hour = static_cast<SQLUSMALLINT>(seconds % 86400 / 3600);
    row.Stamp.minute = static_cast<SQLUSMALLINT>(seconds % 3600 / 60);
    row.Stamp.second = static_cast<SQLUSMALLINT>(seconds % 60);
    row.Stamp.fraction = 0;
    // Bound parameters read these on execution: a byte size for fixed types, SQL_NTS for
    // zero-terminated texts.
    row.Indicator[0] = sizeof row.Id;
    row.Indicator[1] = SQL_NTS;
    row.Indicator[2] = SQL_NTS;
    row.Indicator[3] = sizeof row.Price;
    row.Indicator[4] = sizeof row.Born;
    row.Indicator[5] = sizeof row.Stamp;
}

// Changes the city but keeps the id, so a lookup by key still finds the row while SameValues
// reports a difference. The indicator is reset because a fetch may have left the old text's length
// there.
void ChangeRow(BenchRow& row) {
    std::snprintf(row.City, sizeof row.City, "Changed, block %d", static_cast<int>(row.Id));
    row.Indicator[2] = SQL_NTS;
}

// Compares the values alone, not the indicators; prices must match exactly, without a tolerance.
bool SameValues(const BenchRow& a, const BenchRow& b) {
    return a.Id == b.Id && std::strcmp(a.Name, b.Name) == 0 && std::strcmp(a.City, b.City) == 0 &&
           a.Price == b.Price && a.Born.year == b.Born.year && a.Born.month == b.Born.month &&
           a.Born.day == b.Born.day && a.Stamp.year == b.Stamp.year &&
           a.Stamp.month == b.Stamp.month && a.Stamp.day == b.Stamp.day &&
           a.Stamp.hour == b.Stamp.hour && a.Stamp.minute == b.Stamp.minute &&
           a.Stamp.second == b.Stamp.second && a.Stamp.fraction == b.Stamp.fraction;
}

std::string RowText(const BenchRow& row) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "id=%d name='%s' city='%s' price=%.2f born=%04d-%02d-%02d "
                  "stamp=%04d-%02d-%02d %02d:%02d:%02d.%u",
                  static_cast<int>(row.Id), row.Name, row.City, row.Price, row.Born.year,
                  row.Born.month, row.Born.day, row.Stamp.year, row.Stamp.month, row.Stamp.day,
                  row.Stamp.hour, row.Stamp.minute, row.Stamp.second,
                  static_cast<unsigned>(row.Stamp.fraction));
    return text;
}

// Result columns count from 1, the Indicator array from 0. The text sizes include the terminating
// zero.
void BindRowColumns(Statement& statement, BenchRow& row) {
    statement.BindColumn(1, SQL_C_SLONG, &row.Id, sizeof row.Id, &row.Indicator[0]);
    statement.BindColumn(2, SQL_C_CHAR, row.Name, sizeof row.Name, &row.Indicator[1]);
    statement.BindColumn(3, SQL_C_CHAR, row.City, sizeof row.City, &row.Indicator[2]);
    statement.BindColumn(4, SQL_C_DOUBLE, &row.Price, sizeof row.Price, &row.Indicator[3]);
    statement.BindColumn(5, SQL_C_TYPE_DATE, &row.Born, sizeof row.Born, &row.Indicator[4]);
    statement.BindColumn(6, SQL_C_TYPE_TIMESTAMP, &row.Stamp, sizeof row.Stamp, &row.Indicator[5]);
}

// The parameter position and the column are separate because statements order them differently:
// the baseline's update takes id as parameter 6, though it is column 0. The column must be 0 to 5.
void BindRowParameter(Statement& statement, SQLUSMALLINT number, int column, BenchRow& row) {
    SQLLEN* indicator = &row.Indicator[column];
    switch (column) {
        case 0:
            statement.BindParameter(number, SQL_C_SLONG, SQL_INTEGER, 10, 0, &row.Id, sizeof row.Id,
                                    indicator);
            break;
        case 1:
            statement.BindParameter(number, SQL_C_CHAR, SQL_VARCHAR, kNameChars, 0, row.Name,
                                    sizeof row.Name, indicator);
            break;
        case 2:
            statement.BindParameter(number, SQL_C_CHAR, SQL_VARCHAR, kCityChars, 0, row.City,
                                    sizeof row.City, indicator);
            break;
        case 3:
            statement.BindParameter(number, SQL_C_DOUBLE, SQL_NUMERIC, 12, 2, &row.Price,
                                    sizeof row.Price, indicator);
            break;
        case 4:
            statement.BindParameter(number, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &row.Born,
                                    sizeof row.Born, indicator);
            break;
        case 5:
            // 19 is the length of "yyyy-mm-dd hh:mm:ss"; the scale of 0 goes with the zero
            // fraction MakeRow sets.
            statement.BindParameter(number, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                    &row.Stamp, sizeof row.Stamp, indicator);
            break;
    }
}

}  // namespace vesmar::bench
