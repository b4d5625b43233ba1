// Looking rows up for many keys at once: the SELECT of a batch of keys made
// from a SELECT by key, and the in-memory matching of the rows it returns to
// the keys asked for. A KeysLookup belongs to one connection and one list of
// result fields; its statements live until it is destroyed or Reset.
#pragma once

#include <sql.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/ConnectionInfo.h"
#include "engine/db/FieldInfo.h"
#include "engine/db/Odbc.h"

namespace vesmar {

// Key fields (Flag 1) whose values match in memory exactly as the data
// source matches them: whole numbers and dates. A text key may match other
// texts on the data source (letter case, trailing blanks).
bool ExactKeys(const FieldList& fields);

// Appends the text that tells keys apart in a map: equal keys give equal
// texts (the values are compared as well once a text matched).
void AppendKeyText(const CDataValue& value, std::string& text);

// The SELECT of the rows of `rows` keys, made from `selectByKey` ("... where
// <condition>" over `keyFields` key fields): for one key field whose
// condition starts with its plain name "name in (?,...)" (InList, one
// parameter a key), otherwise the condition repeated, "(c) or (c) ...". The
// keys hold no NULL, so the arms of a condition that match NULLs have
// nothing to match.
struct KeysSelect {
    std::string Text;
    bool InList = false;
};
KeysSelect MakeKeysSelect(const std::string& selectByKey, std::size_t keyFields, std::size_t rows);

// Runs the SELECT of a batch of keys on one connection, one prepared
// statement for each number of keys met (at most three kept).
class KeysLookup {
public:
    // Whether a SELECT that prepares with a warning is used or makes Open
    // fail.
    enum class PrepareWarning { Fails, Passes };
    // `keyParameters` are the parameters of `selectByKey`, filled for one
    // key; `keyFields` key fields share them evenly.
    void Reset(const ConnectionInfo& info, const std::string& selectByKey,
               const FieldList& keyParameters, std::size_t keyFields,
               PrepareWarning prepareWarning);
    // Frees the statements; Reset makes it usable again.
    void Clear();
    // The most keys one statement takes under the data source's limit.
    std::size_t MaxKeys() const;
    // Opens the SELECT of keys `first` to `first + count - 1` of `keys`
    // (keyParameters.size() values a key) with its columns bound to
    // `fields`. False with the diagnostic when any step fails or warns.
    bool Open(const std::vector<CDataValue>& keys, std::size_t first, std::size_t count,
              FieldList& fields, std::string& error);
    // The next row of the open SELECT into `fields`: FetchRow's result.
    SQLRETURN Fetch(FieldList& fields, std::string& error);
    void Close();

private:
    struct Prepared {
        std::size_t Rows = 0;
        KeysSelect Select;
        FieldList Parameters;
        StatementHandle Slot;
    };
    Prepared& PreparedFor(std::size_t rows);

    const ConnectionInfo* m_info = nullptr;
    std::string m_selectByKey;
    FieldList m_keyParameters;
    std::size_t m_keyFields = 0;
    PrepareWarning m_prepareWarning = PrepareWarning::Fails;
    bool m_inList = false;
    std::vector<std::unique_ptr<Prepared>> m_prepared;
    Prepared* m_open = nullptr;
};

}  // namespace vesmar
