// The main loop: each pass serves at most one window message or one debug event, and does the timed chores.
#pragma once

#include "karveth/platform.h"

extern uint32_t gLastflush;        // tick count of the last flush of the log and run-trace files
extern uint32_t gContinuedbreaks;  // breaks continued without a pause in the current measuring window
extern uint32_t gBreakwindowstart; // tick count at which that window began
extern int gHittracehit;           // a hit-trace or run-trace INT3 was handled; the disassembler redraws later
extern uint32_t gRedrawtime;       // tick count of the last delayed disassembler redraw
extern int gWakeuppending;         // armed by every Go
extern uint32_t gWakeuptime;
extern uint32_t gWakeupthread;

#ifdef _WIN32
extern DEBUG_EVENT gDebugevent;  // the event being handled

// Runs until WM_QUIT and returns its wParam.
int Mainloop();
#endif
