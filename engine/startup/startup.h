// What start-up establishes for the rest of the program: where it lives, its main windows, the system it runs on and
// the windows that the next start reopens.
#pragma once

#include "engine/settings/options.h"  // gRestorewindows holds Restorebit values
#include "karveth/platform.h"

// The windows that were open when the main window closed, reopened at the next start in this order (the CPU window
// last). Each window sets its bit when it receives TWM_CLOSING.
enum Restorebit : uint32_t {
  RESTORE_CPU = 0x1,
  RESTORE_LOG = 0x2,
  RESTORE_MODULES = 0x4,
  RESTORE_MEMORY = 0x8,
  RESTORE_THREADS = 0x10,
  RESTORE_BREAKPOINTS = 0x20,
  RESTORE_WATCHES = 0x40,
  RESTORE_REFERENCES = 0x80,
  RESTORE_SOURCE = 0x100,
  RESTORE_SOURCEFILES = 0x200,
  RESTORE_RUNTRACE = 0x400,
  RESTORE_WINDOWS = 0x800,
  RESTORE_CALLSTACK = 0x1000,
  RESTORE_CALLTREE = 0x2000,
  RESTORE_HEAP = 0x4000,
  RESTORE_HANDLES = 0x8000,
  RESTORE_PATCHES = 0x10000,
  RESTORE_SEH = 0x20000,
};

enum {
  PLATFORM_WIN32S = 0,
  PLATFORM_WIN9X = 1,
  PLATFORM_NT = 2,
  ARGUMENTSLEN = 4096,  // the debuggee's arguments with their terminator
};

extern int gRestoringwindows;     // 1 while the windows of the last session are being reopened

extern int gPlatform;          // PLATFORM_..., from the system's version
extern int gHardbpsupported;   // debug registers are usable
extern char gProgrampath[PATHLEN];
extern char gProgramdir[PATHLEN];  // without a trailing backslash
extern char gIniname[PATHLEN];     // the settings file
extern char gSystemdirectory[PATHLEN];  // ends in a backslash
extern int gSystemdirectorylength;
extern uint32_t gCpufeatures;  // CPUID feature bits of the processor that runs the debugger
extern int gServicemode;       // started with -SERVICE
extern uint32_t gJitprocessid;  // process to attach to as just-in-time debugger, 0 none
extern HANDLE gJitevent;        // event to signal after that attach, 0 none
extern char gExepath[PATHLEN];          // the debuggee
extern char gArguments[ARGUMENTSLEN];   // its arguments

#ifdef _WIN32
extern HINSTANCE gInstance;
extern HWND gMainwindow;  // the frame; 0 once it is destroyed
extern HWND gMdiclient;
extern WNDPROC gMdiclientproc;  // the MDI client's own procedure
extern HBRUSH gBtnfacebrush;
extern HBRUSH gWindowbrush;
extern HCURSOR gWaitcursor;

// Shows the wait cursor for the lifetime of the object, then the cursor that was there before.
class Waitcursor {
 public:
  Waitcursor() : previous_(SetCursor(gWaitcursor)) {}
  ~Waitcursor() { SetCursor(previous_); }
  Waitcursor(const Waitcursor&) = delete;
  Waitcursor& operator=(const Waitcursor&) = delete;

 private:
  HCURSOR previous_;
};

// The optional system libraries, 0 when absent, and what start-up binds from them (NULL when absent; every user
// tests for NULL).
extern HMODULE gPsapi, gKernel32, gShell32, gImagehlp, gDbghelp, gShlwapi, gAdvapi32, gNtdll;
extern FARPROC gVirtualqueryex, gVirtualprotectex, gGetthreadtimes, gCreatetoolhelp32snapshot, gModule32first,
    gModule32next, gProcess32first, gProcess32next, gQuerydosdevicea;
extern FARPROC gHeap32listfirst, gHeap32listnext, gHeap32first, gHeap32next;  // on the 9x platform only
extern FARPROC gSymgetlinefromaddr, gSymgetlinefromname, gSymfunctiontableaccess;
extern FARPROC gPathcanonicalizea;
extern FARPROC gNtquerysysteminformation, gNtqueryobject, gNtduplicateobject;  // all three, or none
extern FARPROC gNtquerysemaphore;
// Whether the heaps of the debuggee can be walked: the toolhelp heap functions are all there.
extern bool gHeapwalkavailable;

// 0 when SeDebugPrivilege was enabled, -1 otherwise.
int Enabledebugprivilege();
// 1 when the user belongs to the built-in Administrators group (always on 9x), 0 not, -1 cannot tell.
int Isadministrator();
// Offers to delete a copy of a system DLL in the program's folder that is older than the system's, or that is meant
// for NT only on another platform.
void Checkdllversion(const char* filename, int ntonly);
#endif
