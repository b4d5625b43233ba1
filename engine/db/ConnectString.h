// The reader of ODBC connection strings, "key=value;key={value};...", with
// the rules the driver manager (unixODBC) and the drivers apply: items end
// at ";", except that a value opening with "{" runs to its closing "}" (where
// "}}" stands for one "}") and may hold ";", "=" and "}" in between; keys
// are compared without regard to case, blanks around a key are dropped; an
// item that comes again overrides the earlier one (unixODBC, psqlODBC and
// MariaDB Connector/ODBC all keep the last). Every part of the program that
// looks into a connection string reads it here, so that the connection, the
// COPY writer's own connection, the password masking and the password
// protection all see the same items.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vesmar {

// One item of a connection string, with where it stands in the text.
struct ConnectStringItem {
    // The key, blanks around it dropped; empty for a piece without "=".
    std::string Key;
    // The value: blanks around a plain value dropped; a braced value without
    // its braces and with "}}" read as "}".
    std::string Value;
    bool Braced = false;
    // The item as written, [Begin, End), without the ";" that ends it.
    std::size_t Begin = 0;
    std::size_t End = 0;
    // The value as written, from after the "=" (blanks and braces
    // included), [ValueBegin, ValueEnd); text after a closing brace up to
    // the ";" belongs to the item but not to the value.
    std::size_t ValueBegin = 0;
    std::size_t ValueEnd = 0;
};

// The items of `connect` in their order; empty and blank pieces (";;", a
// trailing ";") are left out. A brace that never closes takes the rest of
// the text into its value.
std::vector<ConnectStringItem> ReadConnectItems(std::string_view connect);

// The value of the last item of `connect` whose key is `key`. False, `value`
// untouched, when there is none.
bool ConnectItem(std::string_view connect, std::string_view key, std::string& value);

// The value of the last item whose key is any of `keys`: the names a driver
// takes for one setting ("Server" and "Servername"), of which the last one
// written counts.
bool ConnectItem(std::string_view connect, std::initializer_list<const char*> keys,
                 std::string& value);

// `value` as it is written after "key=" so that ReadConnectItems gives it
// back: in braces with every "}" doubled when it holds ";", opens with "{"
// or has a blank at either end; as it is otherwise.
std::string ConnectValueText(std::string_view value);

}  // namespace vesmar
