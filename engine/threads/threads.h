// What the debugger knows of the threads' suspensions beyond its own counts.
#pragma once

#include <cstdint>

// The thread that is known to run once the debugger's own suspensions are undone (it has just reported an
// exception), so that run control need not probe it; 0 when none is. Whatever may suspend a thread otherwise (the
// user, the debuggee once it goes on) makes it 0.
void Knowrunnable(uint32_t threadid);
