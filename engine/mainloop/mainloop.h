// The main loop: each pass serves at most one window message or one debug event, and does the timed chores.
#pragma once

#include "engine/session/runstate.h"
#include "karveth/platform.h"

extern uint32_t gLastflush;        // tick count of the last flush of the log and run-trace files
// gContinuedbreaks and gHittracehit are in engine/session/runstate.h.
extern uint32_t gBreakwindowstart; // tick count at which the current measuring window of continued breaks began
extern uint32_t gRedrawtime;       // tick count of the last delayed disassembler redraw
extern int gWakeuppending;         // armed by every Go
extern uint32_t gWakeuptime;
extern uint32_t gWakeupthread;

#ifdef _WIN32
extern DEBUG_EVENT gDebugevent;  // the event being handled

// Runs until WM_QUIT and returns its wParam.
int Mainloop();
#endif
