// The main loop's side of debug events: polling while the debuggee runs, and acting on the handler's verdict.
#pragma once

#include <cstdint>

// Waits at most `wait` milliseconds for one debug event and handles it. True when the pass ended early, which skips
// the end of the pass.
bool Pollevent(uint32_t now, uint32_t wait);
// The work of a pass without a window message: after a DLL load, lists the modules, breaks on new ones when the
// option asks, and resumes the threads that the event handler suspended.
void Idlework();

extern uint32_t gLasteventtime;  // tick count at which the last debug event was taken
extern int gMembpatevent;  // the memory breakpoint's applied flag when the event arrived
extern int gMembpchanged;  // the memory breakpoint changed while the event was handled
