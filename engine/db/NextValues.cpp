/*
 * Keeps a running maximum for each field, so that later calls answer from memory instead of the
 * destination. Maximum reads through NextValue on a field's first use and stores the outcome, an
 * empty table included; Took then raises it to the value a row used. Took ignores a field without
 * an entry, so Maximum has to come first.
 */
#include "engine/db/NextValues.h"

#include <algorithm>

#include "engine/db/Functions.h"

namespace vesmar {
namespace {

std::int64_t IntegerOf(const CDataValue& value) {
    switch (value.CType) {
        case SQL_C_SSHORT:
            return value.ShortValue;
        case SQL_C_SLONG:
            return value.LongValue;
        default:
            // Counts admits three C types, so for a field it accepted this is SQL_C_SBIGINT.
            return value.BigValue;
    }
}

}  // namespace

bool NextValueCounter::Counts(const _FLD_INFO& field) {
    const int type = field.Data.CType;
    return field.ValueKind == kNextValue && !field.Data.IsDecimal() &&
           (type == SQL_C_SSHORT || type == SQL_C_SLONG || type == SQL_C_SBIGINT);
}

NextValueCounter::Column* NextValueCounter::Find(const _FLD_INFO& field) {
    for (Column& column : m_columns) {
        // Matched by address: a field must not move while its entry is kept.
        if (column.Field == &field)
            return &column;
    }
    return nullptr;
}

int NextValueCounter::Maximum(ExecutionContext& context, const ConnectionInfo& info,
                              _FLD_INFO& field, std::string& error) {
    if (const Column* column = Find(field)) {
        if (column->HasMaximum && !field.Data.FromText(std::to_string(column->Maximum)))
            return -1;
        return SQL_SUCCESS;
    }
    // A NULL before the read tells an empty table from a maximum; the value
    // as it was then goes back, as NextValue leaves it.
    const CDataValue before(field.Data);
    field.Data.SetNull(true);
    const int rc = NextValue(context, info, field, error);
    // Nothing is stored on failure, so the next call reads again.
    if (rc == -1)
        return rc;
    Column column;
    column.Field = &field;
    column.HasMaximum = !field.Data.IsNull();
    if (column.HasMaximum) {
        column.Maximum = IntegerOf(field.Data);
    } else {
        field.Data.Assign(before);
    }
    m_columns.push_back(column);
    return rc;
}

void NextValueCounter::Took(const _FLD_INFO& field) {
    Column* column = Find(field);
    if (column == nullptr || field.Data.IsNull())
        return;
    const std::int64_t value = IntegerOf(field.Data);
    // With 7 stored, taking 5 leaves 7 and taking 8 gives 8.
    column->Maximum = column->HasMaximum ? std::max(column->Maximum, value) : value;
    column->HasMaximum = true;
}

}  // namespace vesmar
