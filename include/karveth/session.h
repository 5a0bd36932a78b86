// The debugging session: the tables that hold what is known of the debuggee, the state of the process being
// debugged, and the two services that begin and end a session. A session always ends with Closeprocess and begins
// with Resetsession, in this order, before a program is opened or a process attached.
#pragma once

#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"

KARVETH_BEGIN

// What the debuggee is doing, as the status line's indicator shows it.
typedef enum Runstatus {
  RUNSTATUS_READY = 0,  // no debuggee
  RUNSTATUS_PAUSED = 1,
  RUNSTATUS_WAIT = 2,  // a debug event is being handled
  RUNSTATUS_RUNNING = 3,
  RUNSTATUS_TERMINATED = 4,
  RUNSTATUS_CLOSING = 5,
} Runstatus;

// The run status.
KARVETH_API int Getstatus(void);

// Until the create-process event arrives, a new debuggee's process and main-thread handles hold this value, which
// code that needs a real handle takes as no process yet.
#define PROCESS_PLACEHOLDER ((HANDLE)(uintptr_t)6)

// A row of the Profile window: how often a command, or a group of adjacent commands executed equally often, ran
// in the run trace.
typedef struct Profileitem {
  uint32_t address;  // first byte of the command or group
  uint32_t size;     // 1 without grouping, else the bytes of the group
  uint32_t type;     // 0
  uint32_t hitcount;
} Profileitem;
KARVETH_ASSERT_SIZE(Profileitem, 16);

KARVETH_END
