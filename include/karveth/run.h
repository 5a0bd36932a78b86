// Run control and the debug-event handler: what one debug event means, how the debuggee is resumed, stepped and
// paused, and the run status that the status line shows. The run modes, step modes and the per-session state they
// use are in engine/session/runstate.h; the reasons of a pause (Pausereason) are in karveth/plugin.h.
#pragma once

#include "karveth/platform.h"
#include "karveth/threads.h"

KARVETH_BEGIN

// What the main loop does after the handler has judged one debug event.
typedef enum Eventresult {
  EVENTRESULT_TERMINATED = -1,  // the process has ended
  EVENTRESULT_STOP = 0,         // a stop: the end of one step of a run mode, or a final pause
  EVENTRESULT_CONTINUE = 1,     // resume silently; an exception owed to the program is passed on
  EVENTRESULT_REPEAT = 2,       // issue the current step or run again for the event's thread
} Eventresult;

// What a trap-flag step armed by run control means when its single-step exception arrives. Each thread has its own.
typedef enum Trapkind {
  TRAPKIND_NONE = 0,
  TRAPKIND_SILENT = 1,  // continue silently
  TRAPKIND_STOP = 2,    // stop
} Trapkind;

// What run control does after each stop (Animate).
typedef enum Runmode {
  RUNMODE_NONE = 0,
  RUNMODE_ANIMATEINTO = 1,
  RUNMODE_ANIMATEOVER = 2,
  RUNMODE_TILLRETURN = 3,
  RUNMODE_TILLRETURNDONE = 4,
  RUNMODE_TILLUSER = 5,
  RUNMODE_TRACEINTO = 6,
  RUNMODE_TRACEOVER = 7,
  RUNMODE_STOP = 8,
} Runmode;

// How Go resumes the debuggee.
typedef enum Stepmode {
  STEPMODE_SAME = 0,  // the last mode and pass flag again
  STEPMODE_RUN = 1,
  STEPMODE_OVER = 2,
  STEPMODE_INTO = 3,
  STEPMODE_SKIP = 4,  // to the stop address without looking at the command at EIP
} Stepmode;

enum {
  THREADSELECTION_ALL = 0,    // Resumedebuggee: every thread runs; the debugger's own suspensions are undone
  THREADSELECTION_KEEP = -1,  // Resumedebuggee: the suspensions stay as they are
};

// Resumes the debuggee for one step or run of `stepmode` (Stepmode) on the thread (0: the CPU window's thread), to
// `tilladdress` when nonzero. `passexception` hands the owed exception to the program; `newcommand` marks a command
// of the user (the registers become the previous stop's, the status message is cleared). 0, or -1 when refused.
KARVETH_API int Go(uint32_t threadid, uint32_t tilladdress, int stepmode, int passexception, int newcommand);
// Pauses the running debuggee; with `drain` the first debug event already queued is handled too. Returns 0.
KARVETH_API int Suspendprocess(int drain);
// Sets the run mode (Runmode), raising or lowering the debuggee's priority as "Set high priority" asks.
KARVETH_API void Animate(int runmode);

KARVETH_END
