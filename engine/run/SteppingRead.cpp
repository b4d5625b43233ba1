#include "engine/run/SteppingRead.h"

#include <filesystem>

#include "engine/db/ConnectSettings.h"
#include "res/AsciiText.h"

namespace vesmar {
namespace {

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::string WithSteppingRead(const std::string& source, const std::string& dest) {
    if (AsciiLower(ConnectSetting(source, "Driver")).find("sqlite") == std::string::npos)
        return source;
    std::string given;
    if (ConnectItem(source, "StepAPI", given))
        return source;
    const std::string database = ConnectSetting(source, "Database");
    if (database.empty() || SameFile(database, ConnectSetting(dest, "Database")))
        return source;
    std::string connect = source;
    if (!connect.empty() && connect.back() != ';')
        connect += ';';
    return connect + "StepAPI=1";
}

}  // namespace vesmar
