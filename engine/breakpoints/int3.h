// The table of INT3 breakpoints (karveth/breakpoints.h), as the rest of the breakpoint code reaches it.
#pragma once

#include <cstdint>
#include <string>

#include "karveth/breakpoints.h"

// An INT3 that memory no longer holds: shows it in the CPU window and logs it.
void Logcorruptedint3(uint32_t address, uint8_t inmemory, uint8_t original);
// What the user is told of it: that the byte holds its original value again; asking whether to keep it, that
// something else changed it; or, when the original code comes back in any case, that something else changed it.
std::string Int3restoredtext(uint32_t address, uint8_t inmemory);
std::string Int3changedtext(uint32_t address, uint8_t inmemory, uint8_t original);
std::string Int3overwrittentext(uint32_t address, uint8_t inmemory, uint8_t original);

// The record at the address, NULL when there is none.
Breakpoint* Findbreakpoint(uint32_t address);
// Whether the breakpoint's type keeps an INT3 in memory: an active user breakpoint, a one-shot or a temporary stop.
constexpr bool Wantsint3(uint32_t type) { return type & (BPTYPE_ACTIVE | BPTYPE_ONCE | BPTYPE_TEMPORARY); }
// The type that a request gives an existing breakpoint's type: a user breakpoint's state replaces the old one,
// the stop bits are added to it.
uint32_t Requestedtype(uint32_t type, uint32_t request);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Stores a new pass count in the breakpoint at the address; -1 when there is none.
int Setbreakpointpasscount(uint32_t address, uint32_t passcount);

// Takes the INT3 at the address out of memory so that its command can run once: the hit trace's first, else the
// breakpoint's. 0, or -1 when there is none or the byte could not be written back.
int Liftbreakpoint(uint32_t address);
// Puts the original byte back under the breakpoint's INT3, after checking that the INT3 is still there. 0 or -1.
int Removebreakpointbyte(Breakpoint* breakpoint);
// The destroy callback of gBreakpoints: deletes the breakpoint's names and its INT3.
void Destroybreakpoint(Itemheader* breakpoint);
// Puts the original bytes back under every INT3 of the breakpoint table and of the hit trace in a copy of the
// debuggee's memory at `address`.
void Maskbreakpoints(uint8_t* copy, uint32_t address, uint32_t size);
KARVETH_END
