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

// Puts every table and every piece of per-session state back to empty. 0, or 1 when some table could not be
// created; the reset goes through to the end either way.
int Resetsession(void);
// Ends the current debuggee: resumes and terminates it, waits for its exit and clears the process state. With `warn`
// the user may be asked first. 0 when there was no debuggee or it was closed (or, by the user's choice, left in an
// unknown state); 1 when the user declined (nothing changed); -1 when it could not be terminated.
int Closeprocess(int warn);

// Until the create-process event arrives, a new debuggee's process and main-thread handles hold this value, which
// code that needs a real handle takes as no process yet.
#define PROCESS_PLACEHOLDER ((HANDLE)(uintptr_t)6)

// The process being debugged; all 0 without one.
extern int gRunstatus;  // Runstatus
extern HANDLE gProcesshandle;
extern uint32_t gProcessid;
extern HANDLE gMainthreadhandle;
extern uint32_t gMainthreadid;
extern uint32_t gMainbase;      // base of the main module
extern HANDLE gCreatedprocess;  // the handles that starting the program returned, kept as fall-backs
extern HANDLE gCreatedthread;
extern int gProcessready;   // the first breakpoint of the process has been seen
extern int gModuleslisted;  // modules were listed at the first breakpoint

// A row of the Profile window: how often a command, or a group of adjacent commands executed equally often, ran
// in the run trace.
typedef struct Profileitem {
  uint32_t address;  // first byte of the command or group
  uint32_t size;     // 1 without grouping, else the bytes of the group
  uint32_t type;     // 0
  uint32_t hitcount;
} Profileitem;
KARVETH_ASSERT_SIZE(Profileitem, 16);

// The tables of a session. Those with a window are the rows of that window's table record.
extern Sorteddata gDllhandles;         // Dllhandle
extern Tablewindow gModulewindow;      // Module
extern Tablewindow gThreadwindow;      // Thread
extern Tablewindow gMemorywindow;      // Memoryblock
extern Tablewindow gHeapwindow;        // Heapblock
extern Tablewindow gBreakpointwindow;  // Breakpoint
extern Tablewindow gReferencewindow;   // Reference
extern Tablewindow gProfilewindow;     // Profileitem
extern Tablewindow gSourcefilewindow;  // Sourcefileitem
extern Sorteddata gProcedures;         // Proceduredata
extern Sorteddata gSwitches;           // Switchdata
extern Tablewindow gWinwindow;         // Windowitem
extern Tablewindow gHandlewindow;      // Handleitem
extern Tablewindow gCallstackwindow;   // Callstackitem
extern Tablewindow gCalltreewindow;    // Calltreeitem
extern Tablewindow gPatchwindow;       // Patchitem
extern Sorteddata gAnalysishints;      // Analysishint
extern Tablewindow gSehwindow;         // Sehitem

#define gModules (gModulewindow.rows)
#define gThreads (gThreadwindow.rows)
#define gMemory (gMemorywindow.rows)
#define gHeap (gHeapwindow.rows)
#define gBreakpoints (gBreakpointwindow.rows)
#define gReferences (gReferencewindow.rows)
#define gProfile (gProfilewindow.rows)
#define gSourcefiles (gSourcefilewindow.rows)
#define gWindows (gWinwindow.rows)
#define gHandles (gHandlewindow.rows)
#define gCallstack (gCallstackwindow.rows)
#define gCalltree (gCalltreewindow.rows)
#define gPatches (gPatchwindow.rows)
#define gSehchain (gSehwindow.rows)

// The pseudo module "all mods", base 0 and size 0xFFFFFFFF, that carries the list and window of all names.
extern Module gAllnames;

KARVETH_END
