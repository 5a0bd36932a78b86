// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"
#include "karveth/codenames.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/threads.h"

// Debuggee memory and the memory map.
uint32_t Readmemory(void*, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t Writememory(const void*, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t Readcommand(uint32_t, void*) { return 0; }
void Havecopyofmemory(const void*, uint32_t, uint32_t) {}
Memoryblock* Findmemory(uint32_t) { return nullptr; }
int Listmemory() { return -1; }
int Guardmemory(uint32_t, uint32_t, int) { return -1; }

// Threads and registers.
Thread* Findthread(uint32_t) { return nullptr; }
uint32_t Runsinglethread(uint32_t) { return 0; }
void Restoreallthreads() {}
int Updatethreadtimes() { return 0; }
HWND Createthreadwindow() { return nullptr; }
Registers* Readallregisters(uint32_t) { return nullptr; }
int Writeallregisters(int) { return -1; }
int Readsseregisters() { return -1; }
int Writesseregisters() { return -1; }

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

// Run control, opening, the windows and dialogs of later work.
int gRunmode;

void Setstatus(int status) { gRunstatus = status; }
void Animate(int runmode) { gRunmode = runmode; }
int Go(uint32_t, uint32_t, int, int, int) { return -1; }
int Suspendprocess(int) { return -1; }

int OpenEXEfile(const char*, int) { return -1; }
int Browsefilename(const char*, char*, const char*, int) { return 0; }
int Gethistoryentry(int, char* path, char*) {
  path[0] = '\0';
  return -1;
}
void Updatehistorymenu(HMENU) {}
int Attachdialog(void) { return -1; }
int Attachtoactiveprocess(uint32_t) { return -1; }

HWND Createmodulewindow(void) { return nullptr; }
HWND Creatememorywindow(void) { return nullptr; }
HWND Createheapwindow(void) { return nullptr; }
HWND Createbreakpointwindow(void) { return nullptr; }
HWND Createpatchwindow(void) { return nullptr; }
HWND Creatertracewindow(void) { return nullptr; }
HWND Createwinwindow(void) { return nullptr; }
HWND Createhandlewindow(void) { return nullptr; }
HWND Createsehwindow(void) { return nullptr; }
HWND Createwatchwindow(void) { return nullptr; }
HWND Createreferencewindow(const char*) { return nullptr; }
HWND Createsourcelistwindow(void) { return nullptr; }
HWND Createtextfilewindow(const char*) { return nullptr; }
HWND Createcallstackwindow(uint32_t) { return nullptr; }
HWND Createcalltreewindow(void*) { return nullptr; }
HWND Createdumpwindow(const char*, uint32_t, uint32_t, uint32_t, uint32_t, void*) { return nullptr; }
int Showsourcefile(const char*, int, int) { return -1; }
void Updatewindowlist(void) {}
void Updatehandlelist(void) {}

void Setcpu(uint32_t, uint32_t, uint32_t, uint32_t, int) {}
uint32_t Getcputhreadid(void) { return 0; }

int Startruntrace(struct Registers*) { return -1; }
void Deleteruntrace(void) {}
int Runtracesteps(void) { return 0; }

int Optionsdialog(int) { return -1; }
int Edittracecondition(int) { return -1; }
int Hardbreakpoints(int) { return -1; }
int Opencalldlldialog(int) { return -1; }
int Editarguments(void) { return -1; }
int Selectimplibs(int) { return -1; }
int Browsefolder(HWND, const char*, char*) { return -1; }
int Configurejit(void) { return -1; }
int Configureexplorer(void) { return -1; }
void Showaboutbox(void) {}
int Editinspectorsettings(char*, int*, int*, uint32_t) { return -1; }
HWND Createinspectorwindow(int, const char*, int, int, uint32_t) { return nullptr; }
int Getexpressionxy(const char*, uint32_t*, int, int, uint32_t, int, int, int) { return -1; }

// Table windows.
int Registerkxclass(const char*, const char*, WNDPROC) { return -1; }
HWND Newtablewindow(Tablewindow*, int, int, const char*, const char*) { return nullptr; }
void Destroymdichild(HWND) {}
LRESULT Broadcast(UINT, WPARAM, LPARAM) { return 0; }
int Painttable(HWND window, Tablewindow*, Drawcallback*) { return ValidateRect(window, nullptr); }
LRESULT Tablefunction(Tablewindow*, HWND, UINT, WPARAM, LPARAM) { return 0; }
void Selectandscroll(Tablewindow*, int, int) {}
void Getkeymodifiers(UINT, LPARAM, int* shift, int* ctrl) {
  if (shift) *shift = 0;
  if (ctrl) *ctrl = 0;
}

// Code-name tables.
int Loadcodenames(const char*, int) { return -1; }
void Discardcodenames(void) {}
