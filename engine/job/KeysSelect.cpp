#include "engine/job/KeysSelect.h"

#include <sqlext.h>

#include <algorithm>

#include "engine/db/Binding.h"
#include "engine/db/StatementLimits.h"
#include "res/AsciiText.h"

namespace vesmar {

bool ExactKeys(const FieldList& fields) {
    for (const _FLD_INFO& field : fields) {
        if (field.Flag != kFlagKey)
            continue;
        switch (field.SqlType) {
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT:
            case SQL_TYPE_DATE:
            case SQL_DATE:
                break;
            default:
                return false;
        }
    }
    return true;
}

void AppendKeyText(const CDataValue& value, std::string& text) {
    text += value.ToText();
    text += '\x1f';
}

KeysSelect MakeKeysSelect(const std::string& selectByKey, std::size_t keyFields, std::size_t rows) {
    const std::string lowered = AsciiLower(selectByKey);
    const std::size_t where = lowered.rfind(" where ");
    const std::string head = selectByKey.substr(0, where + 7);
    const std::string condition = selectByKey.substr(where + 7);
    std::string name = condition.substr(condition[0] == '(' ? 1 : 0);
    name = name.substr(0, std::min(name.find('='), name.find("<=>")));
    KeysSelect select;
    select.InList =
        keyFields == 1 && !name.empty() && name.find_first_of(" ()?") == std::string::npos;
    select.Text = head;
    if (select.InList) {
        select.Text += name + " in (";
        for (std::size_t r = 0; r < rows; ++r) select.Text += r > 0 ? ",?" : "?";
        select.Text += ")";
    } else {
        for (std::size_t r = 0; r < rows; ++r)
            select.Text += (r > 0 ? " or (" : "(") + condition + ")";
    }
    return select;
}

void KeysLookup::Reset(const ConnectionInfo& info, const std::string& selectByKey,
                       const FieldList& keyParameters, std::size_t keyFields,
                       PrepareWarning prepareWarning) {
    Clear();
    m_info = &info;
    m_selectByKey = selectByKey;
    m_keyParameters = keyParameters;
    m_keyFields = keyFields;
    m_prepareWarning = prepareWarning;
    m_inList = MakeKeysSelect(selectByKey, keyFields, 1).InList;
}

void KeysLookup::Clear() {
    Close();
    m_prepared.clear();
}

std::size_t KeysLookup::MaxKeys() const {
    // "in (?,...)" takes one parameter a key; the condition repeated takes
    // all of a key's and joins one condition more with "or".
    const std::size_t perKey = m_inList ? 1 : std::max<std::size_t>(m_keyParameters.size(), 1);
    std::size_t keys = ParameterLimit(*m_info) / perKey;
    if (!m_inList)
        keys = std::min(keys, OrConditionLimit(*m_info));
    return std::max<std::size_t>(1, keys);
}

KeysLookup::Prepared& KeysLookup::PreparedFor(std::size_t rows) {
    for (auto& prepared : m_prepared) {
        if (prepared->Rows == rows)
            return *prepared;
    }
    // The full size stays; the odd sizes of last batches make way.
    if (m_prepared.size() >= 3)
        m_prepared.erase(m_prepared.begin() + 1);
    auto prepared = std::make_unique<Prepared>();
    prepared->Rows = rows;
    prepared->Select = MakeKeysSelect(m_selectByKey, m_keyFields, rows);
    if (prepared->Select.InList) {
        prepared->Parameters.assign(rows, m_keyParameters.front());
    } else {
        prepared->Parameters.reserve(rows * m_keyParameters.size());
        for (std::size_t r = 0; r < rows; ++r) {
            prepared->Parameters.insert(prepared->Parameters.end(), m_keyParameters.begin(),
                                        m_keyParameters.end());
        }
    }
    m_prepared.push_back(std::move(prepared));
    return *m_prepared.back();
}

bool KeysLookup::Open(const std::vector<CDataValue>& keys, std::size_t first, std::size_t count,
                      FieldList& fields, std::string& error) {
    Close();
    Prepared& lookup = PreparedFor(count);
    if (!lookup.Slot.IsAllocated() && !lookup.Slot.Allocate(m_info->Handle))
        return false;
    SQLHSTMT h = lookup.Slot.Get();
    if (lookup.Slot.PreparedText().empty()) {
        std::string text = lookup.Select.Text;
        const SQLRETURN rc = SQLPrepare(h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        if (rc != SQL_SUCCESS &&
            (rc != SQL_SUCCESS_WITH_INFO || m_prepareWarning == PrepareWarning::Fails)) {
            error = lookup.Slot.Diagnostic();
            return false;
        }
        lookup.Slot.SetPreparedText(lookup.Select.Text);
    }
    const std::size_t perKey = m_keyParameters.size();
    if (lookup.Select.InList) {
        for (std::size_t r = 0; r < count; ++r)
            lookup.Parameters[r].Data = keys[(first + r) * perKey];
    } else {
        for (std::size_t i = 0; i < count * perKey; ++i)
            lookup.Parameters[i].Data = keys[first * perKey + i];
    }
    if (!RefreshParameters(lookup.Slot, lookup.Parameters)) {
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        if (!BindParameters(*m_info, h, lookup.Parameters, error))
            return false;
        lookup.Slot.BoundParameters() = BindingDigest(lookup.Parameters);
    }
    if (ExecuteWithLongData(h, lookup.Parameters, SQLExecute(h)) != SQL_SUCCESS) {
        error = lookup.Slot.Diagnostic();
        SQLFreeStmt(h, SQL_CLOSE);
        return false;
    }
    m_open = &lookup;
    SQLFreeStmt(h, SQL_UNBIND);
    if (!BindColumns(*m_info, h, fields, error)) {
        Close();
        return false;
    }
    return true;
}

SQLRETURN KeysLookup::Fetch(FieldList& fields, std::string& error) {
    if (m_open == nullptr)
        return SQL_ERROR;
    return FetchRow(m_open->Slot.Get(), fields, error);
}

void KeysLookup::Close() {
    if (m_open != nullptr)
        SQLFreeStmt(m_open->Slot.Get(), SQL_CLOSE);
    m_open = nullptr;
}

}  // namespace vesmar
