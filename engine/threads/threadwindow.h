// The Threads window: one row per thread of the debuggee, refreshed every 500 ms while it is open.
#pragma once

#include "karveth/platform.h"
#include "karveth/threads.h"

// The window class of the Threads window.
#define THREADWINDOW_CLASS "ATHREAD"

#ifdef _WIN32
// GetThreadTimes where the system has it, else NULL.
decltype(&GetThreadTimes) Threadtimesfunction();
#endif

// What a probe of a thread finds: the system's suspend count against the debugger's own suspensions.
enum Threadstatus { THREADSTATUS_ACTIVE, THREADSTATUS_TRACED, THREADSTATUS_PAUSED, THREADSTATUS_SUSPENDED };
Threadstatus Classifythread(int systemcount, int debuggercount);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Opens or activates the Threads window.
HWND Createthreadwindow(void);
KARVETH_END
