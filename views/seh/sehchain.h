// Reading a thread's chain of exception handler registrations from the debuggee.
#pragma once

#include <cstdint>

// Empties gSehchain and fills it with the registrations of the thread, innermost first: the chain starts at the
// first dword of the thread's data block and ends after a record whose next address is SEH_CHAINEND, at a record
// that cannot be read whole, or after SEH_MAXRECORDS records (so a chain that loops ends too). The rows listed.
int Readsehchain(uint32_t threadid);
