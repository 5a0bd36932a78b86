// The hit trace's per-byte change (karveth/breakpoints.h), apart from the debuggee so that it can be judged alone.
#pragma once

#include <cstdint>

#include "karveth/breakpoints.h"

// What an operation makes of one byte of the range, given its analysis byte (0 without analysis). `plant` tells
// whether the byte wants a hit-trace INT3 (when none is there yet and no breakpoint holds one); the new flag byte is
// returned. The byte's own INT3 and saved byte are the caller's.
struct Hittracechange {
  bool plant;
  bool restore;  // the planted INT3 goes: the saved byte returns to memory
  uint8_t flags;
};
Hittracechange Hittracebytechange(int operation, uint8_t flags, uint8_t analysis);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The INT3s that run control lifted for one command, put back at the next event or refusal.
typedef enum Pendingkind {
  PENDINGKIND_REARM = 1,   // put the lifted INT3 back
  PENDINGKIND_STOPAT = 2,  // plant a run-to stop
} Pendingkind;
typedef struct Pendingbreakpoint {
  int32_t kind;      // Pendingkind
  uint32_t address;
  uint32_t type;     // Bptype; with BPTYPE_RUNTRACEMARK the INT3 belongs to the hit trace
} Pendingbreakpoint;
KARVETH_ASSERT_SIZE(Pendingbreakpoint, 12);
enum { PENDING_MAXBREAKPOINTS = 10 };

void Clearpendingbreakpoints(void);
// 0, or -1 when ten entries are in use (that INT3 stays lifted).
int Addpendingbreakpoint(int kind, uint32_t address, uint32_t type);
// Executes every entry, last added first, and empties the list.
void Restorependingbreakpoints(void);

// Records a hit at an INT3; returns HITTRACE_NONE, HITTRACE_POINT or HITTRACE_RUNTRACEMARK.
int Handlehittrace(uint32_t address);
// Removes the module's hit-trace INT3s and frees its maps: 0, or -1 for a NULL module. While an INT3 stays planted
// in a live module the maps are kept; at unload they are freed regardless.
int Freehittrace(Module* module);
KARVETH_END
