#include "engine/job/JobLedger.h"

#include <cstdio>

namespace vesmar {
namespace {

std::string Digits(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string IsoDate(int year, int month, int day) {
    return Digits(year, 4) + "-" + Digits(month, 2) + "-" + Digits(day, 2);
}

std::string IsoTime(int hour, int minute, int second) {
    return Digits(hour, 2) + ":" + Digits(minute, 2) + ":" + Digits(second, 2);
}

// Nanoseconds as a decimal fraction without trailing zeros; empty for none.
std::string Fraction(unsigned long nanoseconds) {
    if (nanoseconds == 0)
        return {};
    std::string digits = Digits(static_cast<int>(nanoseconds % 1000000000UL), 9);
    digits.erase(digits.find_last_not_of('0') + 1);
    return "." + digits;
}

}  // namespace

LoggedValue LoggedValueOf(const _FLD_INFO& field) {
    const CDataValue& data = field.Data;
    LoggedValue value;
    if (data.IsNull() || data.CType == 0)
        return value;
    switch (data.CType) {
        case SQL_C_SLONG:
            value.Type = LoggedValue::Kind::Integer;
            value.Integer = data.LongValue;
            break;
        case SQL_C_SSHORT:
            value.Type = LoggedValue::Kind::Integer;
            value.Integer = data.ShortValue;
            break;
        case SQL_C_SBIGINT:
            value.Type = LoggedValue::Kind::Integer;
            value.Integer = data.BigValue;
            break;
        case SQL_C_BIT:
            value.Type = LoggedValue::Kind::Integer;
            value.Integer = data.BitValue != 0 ? 1 : 0;
            break;
        case SQL_C_FLOAT:
            value.Type = LoggedValue::Kind::Number;
            value.Number = data.FloatValue;
            break;
        case SQL_C_DOUBLE:
            value.Type = LoggedValue::Kind::Number;
            value.Number = data.DoubleValue;
            break;
        case SQL_C_BINARY:
            value.Type = LoggedValue::Kind::Bytes;
            value.Text.assign(reinterpret_cast<const char*>(data.ByteBuffer),
                              static_cast<std::size_t>(data.BufferLength));
            break;
        // Dates and times in the form every reader of the log knows.
        case SQL_C_DATE:
            value.Type = LoggedValue::Kind::Text;
            value.Text =
                IsoDate(data.DateBuffer->year, data.DateBuffer->month, data.DateBuffer->day);
            break;
        case SQL_C_TIME:
            value.Type = LoggedValue::Kind::Text;
            value.Text =
                IsoTime(data.TimeBuffer->hour, data.TimeBuffer->minute, data.TimeBuffer->second) +
                Fraction(data.TimeFraction);
            break;
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT& ts = *data.TimestampBuffer;
            value.Type = LoggedValue::Kind::Text;
            value.Text = IsoDate(ts.year, ts.month, ts.day) + " " +
                         IsoTime(ts.hour, ts.minute, ts.second) + Fraction(ts.fraction);
            break;
        }
        default:
            value.Type = LoggedValue::Kind::Text;
            value.Text = data.ToText();
            break;
    }
    return value;
}

void JobLedger::Start(const std::string* job, const std::string* table,
                      const std::string* subtable, bool transactions, ChangeListener* listener) {
    m_counts = JobCounts();
    m_job = job;
    m_table = table;
    m_subtable = subtable;
    m_transactions = transactions;
    m_listener = listener;
    m_rowUnchanged = false;
    m_pending.clear();
}

void JobLedger::Count(RowOperation operation, bool subtable, long step) {
    TableCounts& counts = CountsOf(subtable);
    switch (operation) {
        case RowOperation::Insert:
            counts.Inserted += step;
            break;
        case RowOperation::Update:
            counts.Updated += step;
            break;
        case RowOperation::Delete:
            counts.Deleted += step;
            break;
    }
}

RowChange JobLedger::Record(RowOperation operation, bool subtable, bool undone) const {
    RowChange change;
    change.Job = m_job;
    change.Table = subtable ? m_subtable : m_table;
    change.Operation = operation;
    change.Undone = undone;
    return change;
}

void JobLedger::Changed(RowOperation operation, bool subtable, const FieldList& parameters,
                        const FieldList& stored) {
    Changed(operation, subtable, Describe(operation, subtable, parameters, stored));
}

RowChange JobLedger::Describe(RowOperation operation, bool subtable,
                              std::span<const _FLD_INFO> parameters,
                              const FieldList& stored) const {
    if (!m_listener)
        return {};
    RowChange change = Record(operation, subtable, false);
    for (const _FLD_INFO& parameter : parameters) {
        if (parameter.Flag == kFlagKey) {
            change.Keys.push_back({parameter.FieldName, {}, LoggedValueOf(parameter)});
            continue;
        }
        if (operation != RowOperation::Update || parameter.LinkIndex < 0 ||
            parameter.LinkIndex >= static_cast<int>(stored.size())) {
            continue;
        }
        const _FLD_INFO& old = stored[static_cast<std::size_t>(parameter.LinkIndex)];
        if (old.Changed == 1) {
            change.Changed.push_back(
                {parameter.FieldName, LoggedValueOf(old), LoggedValueOf(parameter)});
        }
    }
    return change;
}

void JobLedger::Changed(RowOperation operation, bool subtable, RowChange change) {
    Count(operation, subtable, 1);
    if (m_listener)
        m_listener->RowChanged(change);
    if (m_transactions)
        m_pending.push_back({operation, subtable, std::move(change)});
}

void JobLedger::Undone(RowOperation operation, bool subtable, const FieldList& parameters) {
    Count(operation, subtable, -1);
    if (!m_listener)
        return;
    RowChange change = Record(operation, subtable, true);
    for (const _FLD_INFO& parameter : parameters) {
        if (parameter.Flag == kFlagKey)
            change.Keys.push_back({parameter.FieldName, {}, LoggedValueOf(parameter)});
    }
    m_listener->RowChanged(change);
}

void JobLedger::Unchanged(bool subtable) {
    ++CountsOf(subtable).Unchanged;
    if (!subtable)
        m_rowUnchanged = true;
}

void JobLedger::Read() {
    ++m_counts.Read;
    m_rowUnchanged = false;
}

void JobLedger::Failed() {
    ++m_counts.Failed;
    // A row that failed later is not a row left as it was.
    if (m_rowUnchanged) {
        --m_counts.Table.Unchanged;
        m_rowUnchanged = false;
    }
    RolledBack();
}

void JobLedger::Committed() {
    m_pending.clear();
}

void JobLedger::RolledBack() {
    for (Pending& pending : m_pending) {
        Count(pending.Operation, pending.Subtable, -1);
        if (m_listener) {
            pending.Record.Undone = true;
            pending.Record.Changed.clear();
            m_listener->RowChanged(pending.Record);
        }
    }
    m_pending.clear();
}

}  // namespace vesmar
