// The engine's own view of debuggee memory access, beside the services of karveth/memory.h.
#pragma once

// Allocates the small-read cache at start-up; without it reads simply go to the debuggee. False on failure.
bool Createsmallreadcache();
// Frees the small-read cache at the final shutdown.
void Freesmallreadcache();
