// The SQLite library that the SQLite driver loads, reached by name at run
// time: the program does not link it, and runs without it where it is not
// installed.
//
// The library counts the memory it holds, for the whole process, behind one
// lock that every allocation of every connection takes. Two SQLite
// connections used from two threads (a source read ahead while the
// destination is written) then wait for each other most of the time, and
// even one thread pays for the lock. Nothing here reads those counts, so the
// library is told to keep none before it opens its first database.
#pragma once

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace vesmar {

// Switches the counts off on the first call; true from then on when the
// library runs without them. False when the library is not installed, or
// was opened before (the library then keeps its counts and works as it
// always did).
bool SqliteWithoutMemoryLock();

// The library's functions that the bulk writer calls, under their own names
// without the "sqlite3_" in front.
struct SqliteFunctions {
    int (*open_v2)(const char* file, sqlite3** db, int flags, const char* vfs);
    int (*close_v2)(sqlite3* db);
    int (*busy_timeout)(sqlite3* db, int milliseconds);
    int (*exec)(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**),
                void* argument, char** message);
    int (*prepare_v2)(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement,
                      const char** tail);
    int (*bind_int64)(sqlite3_stmt* statement, int index, std::int64_t value);
    int (*bind_double)(sqlite3_stmt* statement, int index, double value);
    int (*bind_text)(sqlite3_stmt* statement, int index, const char* text, int bytes,
                     void (*destructor)(void*));
    int (*bind_blob)(sqlite3_stmt* statement, int index, const void* bytes, int length,
                     void (*destructor)(void*));
    int (*bind_null)(sqlite3_stmt* statement, int index);
    int (*step)(sqlite3_stmt* statement);
    int (*reset)(sqlite3_stmt* statement);
    int (*finalize)(sqlite3_stmt* statement);
    const char* (*errmsg)(sqlite3* db);
};

// The library's result codes and flags used here, stable across its 3.x.
constexpr int kSqliteOk = 0;
constexpr int kSqliteDone = 101;
constexpr int kSqliteOpenReadWrite = 0x2;
constexpr int kSqliteOpenUri = 0x40;

// The functions, looked up once; null when the library or one of them
// cannot be found.
const SqliteFunctions* SqliteLibrary();

}  // namespace vesmar
