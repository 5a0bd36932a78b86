// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "engine/memory/awaited.h"
#include "engine/startup/startup.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

// The error box, until the status line is built.
extern "C" void Error(const char*, ...) {}
extern "C" void Message(uint32_t, const char*, ...) {}

// What start-up establishes (engine/startup/startup.h), until it is built.
char gIniname[PATHLEN];
HWND gMainwindow;
HMODULE gShell32;
// The platform and the frame's broadcast, until start-up and the tables are built.
int gPlatform = PLATFORM_NT;
int gHardbpsupported = 1;
uint32_t gCpufeatures = 0;
LRESULT Broadcast(UINT, WPARAM, LPARAM) { return 0; }
// What memory access needs of the breakpoints and the CPU window.
Range Appliedmembreakpointpages() { return {}; }
int Disablemembreakpoint() { return -1; }
int Activatemembreakpoint() { return -1; }
void Maskbreakpoints(uint8_t*, uint32_t, uint32_t) {}
void Deletebreakpoints(uint32_t, uint32_t, int) {}
int Modifyhittrace(uint32_t, uint32_t, int) { return -1; }
int Freehittrace(Module*) { return -1; }
void Updatecpubackup(Memoryblock*) {}

// Threads and registers.
Thread* Findthread(uint32_t) { return nullptr; }
uint32_t Runsinglethread(uint32_t) { return 0; }
void Restoreallthreads() {}
int Updatethreadtimes() { return 0; }
HWND Createthreadwindow() { return nullptr; }

// Modules.
Module* Findmodule(uint32_t) { return nullptr; }
int Getfileversion(const char*, char* version) {
  if (version) version[0] = '\0';
  return 0;
}
int Listmodules() { return -1; }
int Readmodulefile(Module*) { return -1; }

// The session.
int Resetsession() { return 1; }
int Closeprocess(int) { return -1; }
