// The engine's own view of debuggee memory access, beside the services of karveth/memory.h.
#pragma once
#include "karveth/memory.h"

// Allocates the small-read cache at start-up; without it reads simply go to the debuggee. False on failure.
bool Createsmallreadcache();
// Frees the small-read cache at the final shutdown.
void Freesmallreadcache();

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
void Destroymemoryblock(Itemheader* block);
KARVETH_END
