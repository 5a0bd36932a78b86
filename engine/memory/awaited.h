// Services of the breakpoint code that memory access relies on, declared here until the breakpoint code declares
// them itself. Until they are built, engine/unbuilt holds stand-ins that find nothing planted and nothing applied.
#pragma once

#include <cstdint>

#include "base/range.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"

// The pages that the memory breakpoint protects while its protections are in force; empty otherwise.
Range Appliedmembreakpointpages();
// Lift and re-apply the memory breakpoint's protections. 0 or -1.
int Disablemembreakpoint();
int Activatemembreakpoint();
// Puts the original bytes back under the debugger's own INT3s in a copy of the memory at `address`.
void Maskbreakpoints(uint8_t* copy, uint32_t address, uint32_t size);
// Deletes the INT3 breakpoints in [start, end).
void Deletebreakpoints(uint32_t start, uint32_t end, int silent);
// Changes the hit trace of [start, end); HITTRACE_REMOVE takes its points out.
enum { HITTRACE_REMOVE = 4 };
int Modifyhittrace(uint32_t start, uint32_t end, int operation);
// Removes all hit-trace points of a module and frees its maps.
int Freehittrace(Module* module);

// Of the CPU and dump windows.
enum : uint32_t { DUMPTYPE_ADDRESSES = 0x8014 };
