// The settings of a connection: the items of its ODBC connection string
// (read by ReadConnectItems), and of the data source it names (DSN=...), as
// the driver manager's data source files give them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vesmar {

// The value of `key` in the connection string, otherwise in the odbc.ini
// section of the data source it names; empty when neither has it.
std::string ConnectSetting(const std::string& connect, std::string_view key);

// One setting that drivers take under several names (`keys`, as "Server"
// and "Servername"): the last item of the connection string with any of
// them, otherwise the first of them that the data source sets; empty when
// none.
std::string FirstSetting(const std::string& connect, std::initializer_list<const char*> keys);

// True when the connection string or its data source sets `key`, even to
// an empty value in the string: the user has said how the driver works.
bool SaysSetting(const std::string& connect, std::string_view key);

// True when the driver the connection string (or its data source) names
// contains one of `words` (lower case), without regard to case.
bool UsesDriver(const std::string& connect, std::initializer_list<const char*> words);

// `connect` with `items` ("key=value;...") appended after a ";".
std::string WithItems(std::string connect, const std::string& items);

}  // namespace vesmar
