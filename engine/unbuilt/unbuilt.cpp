// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "engine/memory/awaited.h"
#include "engine/plugins/plugins.h"
#include "engine/startup/startup.h"
#include "karveth/codenames.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

// The error box, until the status line is built.
extern "C" void Error(const char*, ...) {}
extern "C" void Message(uint32_t, const char*, ...) {}

// The settings file's path, until start-up derives it.
char gIniname[PATHLEN];
// The platform and the frame's broadcast, until start-up and the tables are built.
int gPlatform = PLATFORM_NT;
HWND gMainwindow;
HWND gMdiclient;
int gHardbpsupported = 1;
uint32_t gCpufeatures = 0;
LRESULT Broadcast(UINT, WPARAM, LPARAM) { return 0; }
// Table windows, code names and plug-in menus, as the Threads window uses them.
LRESULT Tablefunction(Tablewindow*, HWND, UINT, WPARAM, LPARAM) { return 0; }
void Getkeymodifiers(UINT, LPARAM, int* shift, int* ctrl) {
  if (shift) *shift = 0;
  if (ctrl) *ctrl = 0;
}
int Painttable(HWND, Tablewindow*, Drawcallback*) { return 0; }
HWND Quicktablewindow(Tablewindow*, int, int, const char*, const char*) { return nullptr; }
int Registerkxclass(const char*, const char*, WNDPROC) { return -1; }
const char* Findcodename(int, uint32_t) { return nullptr; }
int Pluginmenucommand(int, UINT, void*) { return 0; }
int Callpluginshortcut(int, int, int, int, int, void*) { return 0; }
void Addpluginmenuitems(HMENU, int, void*) {}
void Destroypluginpopupmenus() {}

// What memory access needs of the breakpoints and the CPU window.
Range Appliedmembreakpointpages() { return {}; }
int Disablemembreakpoint() { return -1; }
int Activatemembreakpoint() { return -1; }
void Maskbreakpoints(uint8_t*, uint32_t, uint32_t) {}
void Deletebreakpoints(uint32_t, uint32_t, int) {}
int Modifyhittrace(uint32_t, uint32_t, int) { return -1; }
int Freehittrace(Module*) { return -1; }
void Updatecpubackup(Memoryblock*) {}
void Setcpu(uint32_t, uint32_t, uint32_t, uint32_t, int32_t) {}
HWND Createdumpwindow(const char*, uint32_t, uint32_t, uint32_t, uint32_t, void*) { return nullptr; }

// Threads and registers.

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
