#include "engine/db/SqliteLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace vesmar {
namespace {

// From the library's interface, stable across its versions 3.x.
constexpr int kSqliteOk = 0;
constexpr int kSqliteConfigMemStatus = 9;

bool SwitchOffMemoryCounts() {
    // The driver links the library by this name, so it finds this copy
    // already loaded; the handle stays open for the life of the process.
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    using Config = int (*)(int, ...);
    const auto config = reinterpret_cast<Config>(dlsym(library, "sqlite3_config"));
    // The library refuses a change of its set-up once it is in use.
    return config != nullptr && config(kSqliteConfigMemStatus, 0) == kSqliteOk;
}

}  // namespace

bool SqliteWithoutMemoryLock() {
    static std::once_flag once;
    static bool switchedOff = false;
    std::call_once(once, [] { switchedOff = SwitchOffMemoryCounts(); });
    return switchedOff;
}

}  // namespace vesmar
