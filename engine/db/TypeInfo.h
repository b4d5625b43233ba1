// _TYPE_INFO: one data type that a data source supports, one per row of
// SQLGetTypeInfo, kept in the connection information record in driver order.
#pragma once

#include <string>
#include <vector>

namespace vesmar {

struct _TYPE_INFO {
    std::string TypeName;
    std::string LocalTypeName;
    std::string LiteralPrefix;
    std::string LiteralSuffix;
    std::string CreateParams;
    int Searchable = 0;
    int DataType = 0;
    int MinimumScale = 0;
    int MaximumScale = 0;
    int ColumnSize = 0;
    int IsNullable = 0;
    int CaseSensitive = 0;
    int IsUnsigned = 0;
    int FixedPrecScale = 0;
    int AutoUniqueValue = 0;
};

using TypeList = std::vector<_TYPE_INFO>;

}  // namespace vesmar
