// What the debugger knows of the threads beyond the services of karveth/threads.h: their suspensions beyond its own
// counts, and what the rest of the program shares of the threads table.
#pragma once

#include <cstdint>

#include "karveth/threads.h"

// The thread that is known to run once the debugger's own suspensions are undone (it has just reported an
// exception), so that run control need not probe it; 0 when none is. Whatever may suspend a thread otherwise (the
// user, the debuggee once it goes on) makes it 0.
void Knowrunnable(uint32_t threadid);

// The handle that the create event of an ended thread gave. Windows closes it once the thread's exit event is
// continued; Wine leaves it open to the debugger. Kept from the exit event to the continue that follows.
void Keepexitedthreadhandle(HANDLE handle, uint32_t threadid);
// After a continue: closes the kept handles that still name their thread, and forgets them all.
void Closeexitedthreadhandles();

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN

// Refreshes the CPU times of every thread; 1 when any of them changed.
int Updatethreadtimes(void);

// The Sortcallback of the threads table: the Threads window's columns.
int Comparethreads(const Itemheader* first, const Itemheader* second, int criterion);

KARVETH_END
