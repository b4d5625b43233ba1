#include "engine/db/ConnectSettings.h"

#include <dlfcn.h>

#include "res/AsciiText.h"

namespace vesmar {
namespace {

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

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

}  // namespace

bool ConnectItem(const std::string& connect, std::string_view key, std::string& value) {
    std::size_t start = 0;
    while (start <= connect.size()) {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        const std::string_view item = std::string_view(connect).substr(start, end - start);
        const std::size_t equals = item.find('=');
        if (equals != std::string_view::npos &&
            AsciiLower(Trimmed(item.substr(0, equals))) == AsciiLower(key)) {
            value = Trimmed(item.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
                value = value.substr(1, value.size() - 2);
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string ConnectSetting(const std::string& connect, std::string_view key) {
    std::string value;
    if (ConnectItem(connect, key, value))
        return value;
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

std::string FirstSetting(const std::string& connect, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const std::string value = ConnectSetting(connect, key);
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
