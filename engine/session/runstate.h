// The state of the debug-event handler and of run control that lives for one session. Those parts own its meaning;
// it is kept here, beside the process state, so that the session reset clears it in one place.
#pragma once

#include <cstdint>

#include "karveth/run.h"  // Runmode, Stepmode

// How the current debug event is to be continued.
enum Pending : int32_t {
  PENDING_NONE = 0,
  PENDING_EVENT = 1,      // continued with DBG_CONTINUE
  PENDING_EXCEPTION = 2,  // the user may pass the exception on
  PENDING_PASS = 3,       // the exception goes to the program
  PENDING_SUSPENDED = 4,  // paused by the debugger itself; no event is owed
};

// Kinds of break already reported at the current stop, skipped when the same command is resumed.
enum Bypass : uint32_t {
  BYPASS_HARDWARE = 0x1,
  BYPASS_MEMORY = 0x2,
  BYPASS_INT3 = 0x4,
};

// Which first breakpoint the session waits for.
enum Startmode : int32_t {
  STARTMODE_SEEN = 0,
  STARTMODE_STARTED = 1,
  STARTMODE_ATTACHED = 2,
};

extern int32_t gPending;       // Pending
extern uint32_t gPausereason;  // why the debuggee stopped
extern uint32_t gBypass;       // Bypass bits, for the stop at gBypasseip with ECX gBypassecx
extern uint32_t gBypasseip;
extern uint32_t gBypassecx;
extern uint32_t gLastexception;    // the last exception reported to the user
extern int32_t gStartmode;         // Startmode
extern int32_t gDllsuspended;      // the threads were suspended at a DLL load
extern uint32_t gContinuedbreaks;  // breaks continued without a pause
extern int32_t gHittracehit;       // a hit-trace or run-trace INT3 was handled
extern uint32_t gCputhread;        // the thread that the CPU window shows
extern int32_t gRunmode;           // Runmode (karveth/run.h)
extern uint32_t gRunto;            // where the current run expects to stop, 0 none
extern int32_t gLaststepmode;      // Stepmode
extern int32_t gLastpassflag;
extern int32_t gPriorityraised;  // the debuggee runs at high priority
extern int32_t gTracecount;

// Puts all of the above back to its state without a debuggee.
void Clearrunstate();
