// The engine's own view of debuggee memory access, beside the services of karveth/memory.h.
#pragma once

#include <cstdint>

#include "base/range.h"
#include "karveth/memory.h"

// Allocates the small-read cache at start-up; without it reads simply go to the debuggee. False on failure.
bool Createsmallreadcache();
// Frees the small-read cache at the final shutdown.
void Freesmallreadcache();

// While the debuggee stands at a debug event it cannot run and changes only by the debugger's own writes: short raw
// reads are answered from a few bytes read around them. The handling of an event begins the still window; every
// resume ends it before the debuggee goes on, and its bytes are forgotten unless that resume carries code over a
// step. `exceptionthread` is the thread whose exception the event reports, 0 for other events: only that thread's
// exception ends a step that carried code.
void Beginstillwindow(uint32_t exceptionthread);
void Endstillwindow();
bool Stillwindowheld();
// The next resume lets only `threadid` run, for one command in `code` that writes no memory: the bytes of the
// module's `image` that the window holds around the command stay true, and so do those read from the thread's
// `lasterror` on; both are kept for the thread's next exception.
void Carryoverstep(uint32_t threadid, Range code, Range image, Range lasterror);

// Holds the still window on for the handling of one event; a resume within the scope has already ended it.
class Stillwindowscope {
 public:
  explicit Stillwindowscope(uint32_t exceptionthread) { Beginstillwindow(exceptionthread); }
  ~Stillwindowscope() {
    if (Stillwindowheld()) Endstillwindow();
  }
  Stillwindowscope(const Stillwindowscope&) = delete;
  Stillwindowscope& operator=(const Stillwindowscope&) = delete;
};

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
void Destroymemoryblock(Itemheader* block);
KARVETH_END
