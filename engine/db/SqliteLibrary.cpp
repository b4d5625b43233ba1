#include "engine/db/SqliteLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace vesmar {
namespace {

constexpr int kSqliteConfigMemStatus = 9;

// The driver links the library by this name, so this finds the copy it
// uses; the handle stays open for the life of the process.
void* OpenLibrary() {
    static void* const library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    return library;
}

bool SwitchOffMemoryCounts() {
    void* library = OpenLibrary();
    if (library == nullptr)
        return false;
    using Config = int (*)(int, ...);
    const auto config = reinterpret_cast<Config>(dlsym(library, "sqlite3_config"));
    // The library refuses a change of its set-up once it is in use.
    return config != nullptr && config(kSqliteConfigMemStatus, 0) == kSqliteOk;
}

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool FindAll(SqliteFunctions& f) {
    void* library = OpenLibrary();
    return library != nullptr && Find(library, "sqlite3_open_v2", f.open_v2) &&
           Find(library, "sqlite3_close_v2", f.close_v2) &&
           Find(library, "sqlite3_busy_timeout", f.busy_timeout) &&
           Find(library, "sqlite3_exec", f.exec) &&
           Find(library, "sqlite3_prepare_v2", f.prepare_v2) &&
           Find(library, "sqlite3_bind_int64", f.bind_int64) &&
           Find(library, "sqlite3_bind_double", f.bind_double) &&
           Find(library, "sqlite3_bind_text", f.bind_text) &&
           Find(library, "sqlite3_bind_blob", f.bind_blob) &&
           Find(library, "sqlite3_bind_null", f.bind_null) &&
           Find(library, "sqlite3_step", f.step) && Find(library, "sqlite3_reset", f.reset) &&
           Find(library, "sqlite3_finalize", f.finalize) &&
           Find(library, "sqlite3_errmsg", f.errmsg);
}

}  // namespace

bool SqliteWithoutMemoryLock() {
    static std::once_flag once;
    static bool switchedOff = false;
    std::call_once(once, [] { switchedOff = SwitchOffMemoryCounts(); });
    return switchedOff;
}

const SqliteFunctions* SqliteLibrary() {
    static SqliteFunctions functions;
    static const bool found = FindAll(functions);
    return found ? &functions : nullptr;
}

}  // namespace vesmar
