// The memory breakpoint (karveth/breakpoints.h): its one record, the pages it covers and how its protections compare.
#pragma once

#include <cstdint>
#include <optional>

#include "base/range.h"
#include "karveth/breakpoints.h"

extern Membreakpoint gMembreakpoint;

// What the debug-event handler and run control read of the memory breakpoint.
struct Membreakpointstate {
  bool applied;
  bool internal;  // self-extractor entry tracing is in progress
  uint32_t start;
  uint32_t size;  // 0: none
  uint32_t firstpage;
  uint32_t endpage;
};
Membreakpointstate Getmembreakpoint();
// The pages that the protections cover while they are in force; empty otherwise.
Range Appliedmembreakpointpages();
// Forgets the memory breakpoint without touching the debuggee (the session's reset).
void Forgetmembreakpoint();
// The debuggee's address space is gone with its process: the protections need no restoring, and trying would only
// fail. The breakpoint stays defined.
void Forgetmembreakpointprotections();

// The first page and the end page (exclusive) of a watched range; none for an empty range or one that reaches the
// top of memory, where the end page has no address.
struct Membreakpointpages {
  uint32_t firstpage;
  uint32_t endpage;
};
std::optional<Membreakpointpages> Pagesofrange(uint32_t start, uint32_t size);
// Whether the protection found on a region differs from the one the debugger set, ignoring PAGE_GUARD and the
// copy-on-write forms of the writable protections.
bool Protectionchanged(uint32_t set, uint32_t found);
// The protection with PAGE_GUARD exactly when the block is guarded.
uint32_t Withguard(uint32_t protection, bool guarded);
