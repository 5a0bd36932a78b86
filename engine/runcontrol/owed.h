// The debug event that the next resume continues. It is the event in gDebugevent, except after code was injected
// into another thread: then that thread's closing breakpoint is owed, while the windows still show the stop.
#pragma once

#include <cstdint>

void Oweevent(uint32_t processid, uint32_t threadid, bool exception);
// Forgets an injected thread's event, so that the next resume continues gDebugevent again.
void Oweeventofloop();
// Lets go of a paused debuggee that has ended, killed from outside: the owed event is continued, without writing
// registers to threads that are gone, and the status turns Running, so that the main loop takes its exit events.
void Releaseendeddebuggee();
