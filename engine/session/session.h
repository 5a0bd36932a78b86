// The services of karveth/session.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/session.h"

KARVETH_BEGIN

// Puts every table and every piece of per-session state back to empty. 0, or 1 when some table could not be
// created; the reset goes through to the end either way.
int Resetsession(void);
// Ends the current debuggee: resumes and terminates it, waits for its exit and clears the process state. With `warn`
// the user may be asked first. 0 when there was no debuggee or it was closed (or, by the user's choice, left in an
// unknown state); 1 when the user declined (nothing changed); -1 when it could not be terminated.
int Closeprocess(int warn);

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

// The pseudo module "all mods", base 0 and size 0xFFFFFFFF, that carries the list and window of all names.
extern Module gAllnames;

KARVETH_END

// The rows of the session's list windows.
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
