// The engine's own view of debuggee memory access, beside the services of karveth/memory.h.
#pragma once

#include "karveth/memory.h"

// Allocates the small-read cache at start-up; without it reads simply go to the debuggee. False on failure.
bool Createsmallreadcache();
// Frees the small-read cache at the final shutdown.
void Freesmallreadcache();

// While `still` holds, the debuggee cannot run (it stands at a debug event) and changes only by the debugger's own
// writes: short raw reads are answered from a few bytes read around them. Off again, they are forgotten. The handling
// of an event turns it on; every resume turns it off before the debuggee goes on.
void Holdstillwindow(bool still);

// Holds the still window on for a scope.
class Stillwindowscope {
 public:
  Stillwindowscope() { Holdstillwindow(true); }
  ~Stillwindowscope() { Holdstillwindow(false); }
  Stillwindowscope(const Stillwindowscope&) = delete;
  Stillwindowscope& operator=(const Stillwindowscope&) = delete;
};

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
void Destroymemoryblock(Itemheader* block);
KARVETH_END
