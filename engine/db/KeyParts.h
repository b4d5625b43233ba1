// Runs in parts: N runs of one pipeline share its rows by their keys, part I
// of N taking the rows whose key gives I. The part of a row is worked out by
// the data source itself, in an SQL expression over the key columns that
// gives the same number for the same key on SQLite, PostgreSQL and MariaDB,
// so that the source side and the destination side of a job (and any two
// runs) agree on it:
//   - a key part NULL: part 0, whatever the other key parts hold;
//   - a whole number k: ((k % N) + N) % N, which is k mod N for negative k as well;
//   - a text t: its length in characters plus the Unicode code points of
//     its first 16 characters and of its last 16 beyond those, each times
//     the weight of its place, mod N (the characters between them, in a
//     text longer than 32, do not count);
//   - a key of several columns: the sum of its columns' numbers, mod N.
// Every number is kept below N before it is weighted, so no step leaves the
// range of a 32-bit integer.
#pragma once

#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"

namespace vesmar {

// Which part of a run's rows the run takes: Index of Count (0 <= Index <
// Count); Count 0 takes every row.
struct RunPart {
    int Index = 0;
    int Count = 0;
    bool IsSet() const { return Count > 0; }
};

// The most parts a run can be split into.
constexpr int kMostParts = 10000;

// What the part of a key column is worked out from.
enum class PartKeyKind { None, WholeNumber, Text };

// The kind of a column of the SQL type `sqlType`: the integer types are
// whole numbers, the character types texts; any other type cannot give a
// part that holds across data sources.
PartKeyKind PartKeyKindOf(int sqlType);

// One column of the key, as the query that the part is taken of names it.
struct PartKeyColumn {
    std::string Name;
    int SqlType = 0;
};

// The SQL expression, for the data source `info`, that gives the part (0 to
// `count` - 1) of a row from the `key` columns. False with the name of the
// column that cannot give one in `column` (a type of neither kind, or a text
// on a data source without a known function for code points), and with
// `textKey` true for the latter.
bool PartExpression(const ConnectionInfo& info, const std::vector<PartKeyColumn>& key, int count,
                    std::string& expression, std::string& column, bool& textKey);

// `select` cut down to the rows whose part (by `expression`) is `index`: the
// query goes whole into a derived table, so that any query (a join, a
// UNION, an ORDER BY) keeps its own meaning and its markers their order.
std::string SelectInPart(const std::string& select, const std::string& expression, int index);

}  // namespace vesmar
