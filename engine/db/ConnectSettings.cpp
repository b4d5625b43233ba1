#include "engine/db/ConnectSettings.h"

#include <dlfcn.h>

#include "engine/db/ConnectString.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

// The installer library's profile reader, loaded on first use and kept out
// of the global symbol scope: linked into the program, its copies of the
// odbc.ini functions would take the place of the driver manager's own and
// keep the data sources of an earlier odbc.ini.
using ProfileReader = int (*)(const char*, const char*, const char*, char*, int, const char*);

ProfileReader ProfileStringReader() {
    static const ProfileReader reader = [] {
        void* library = dlopen("libodbcinst.so.2", RTLD_LAZY | RTLD_LOCAL);
        return library == nullptr ? nullptr
                                  : reinterpret_cast<ProfileReader>(
                                        dlsym(library, "SQLGetPrivateProfileString"));
    }();
    return reader;
}

// The value of `key` in the odbc.ini section of the data source `connect`
// names; empty when it names none or the section lacks the key.
std::string DataSourceSetting(const std::string& connect, std::string_view key) {
    std::string dsn;
    if (!ConnectItem(connect, "DSN", dsn) || dsn.empty())
        return {};
    char buffer[1024] = "";
    const std::string name(key);
    const ProfileReader reader = ProfileStringReader();
    if (reader == nullptr)
        return {};
    reader(dsn.c_str(), name.c_str(), "", buffer, sizeof buffer, "odbc.ini");
    return buffer;
}

}  // namespace

std::string ConnectSetting(const std::string& connect, std::string_view key) {
    std::string value;
    if (ConnectItem(connect, key, value))
        return value;
    return DataSourceSetting(connect, key);
}

std::string FirstSetting(const std::string& connect, std::initializer_list<const char*> keys) {
    std::string given;
    if (ConnectItem(connect, keys, given))
        return given;
    for (const char* key : keys) {
        const std::string value = DataSourceSetting(connect, key);
        if (!value.empty())
            return value;
    }
    return {};
}

bool SaysSetting(const std::string& connect, std::string_view key) {
    std::string given;
    return ConnectItem(connect, key, given) || !ConnectSetting(connect, key).empty();
}

bool UsesDriver(const std::string& connect, std::initializer_list<const char*> words) {
    const std::string driver = AsciiLower(ConnectSetting(connect, "Driver"));
    for (const char* word : words) {
        if (driver.find(word) != std::string::npos)
            return true;
    }
    return false;
}

std::string WithItems(std::string connect, const std::string& items) {
    if (!connect.empty() && connect.back() != ';')
        connect += ';';
    return connect + items;
}

}  // namespace vesmar
