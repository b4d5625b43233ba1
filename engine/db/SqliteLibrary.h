// The SQLite library that the SQLite driver loads counts the memory it holds,
// for the whole process, behind one lock that every allocation of every
// connection takes. Two SQLite connections used from two threads (a source
// read ahead while the destination is written) then wait for each other
// most of the time, and even one thread pays for the lock. Nothing here
// reads those counts, so the library is told to keep none before it opens
// its first database.
#pragma once

namespace vesmar {

// Switches the counts off on the first call; true from then on when the
// library runs without them. False when the library is not installed, or
// was opened before (the library then keeps its counts and works as it
// always did).
bool SqliteWithoutMemoryLock();

}  // namespace vesmar
