// The services of karveth/callstack.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/callstack.h"

KARVETH_BEGIN

// Empties the list, then fills it for the thread and repaints the window when it is open. A thread that does not
// exist, has no valid registers or a misaligned ESP, or whose stack cannot be read, gives an empty list.
void Buildcallstack(uint32_t threadid);

// 1 when `address` can be reached from the procedure entry through jumps and straight-line code, else 0.
int Isreachable(uint32_t entry, uint32_t address);
// Empties both caches of code simulations.
void Clearcallstackcaches(void);
// Opens or activates the Call stack window and builds the list for the thread (0: empty). NULL when the window
// cannot be made.
HWND Createcallstackwindow(uint32_t threadid);

KARVETH_END
