// The items of an ODBC connection string ("key=value;..."), and of the data
// source it names (DSN=...), as the driver manager's data source files give
// them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vesmar {

// The value of `key` (without regard to case) in the connection string
// itself; braces around a value are dropped. False when it is not there.
bool ConnectItem(const std::string& connect, std::string_view key, std::string& value);

// The value of `key` in the connection string, otherwise in the odbc.ini
// section of the data source it names; empty when neither has it.
std::string ConnectSetting(const std::string& connect, std::string_view key);

// The first of `keys` that the connection string or its data source has
// (as ConnectSetting); empty when none.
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
