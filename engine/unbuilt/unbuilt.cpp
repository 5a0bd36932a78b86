// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/session.h"
#include "karveth/threads.h"

// The error box, until the status line is built.
extern "C" void Error(const char*, ...) {}

// The settings file's path, until start-up derives it.
char gIniname[PATHLEN];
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

// What the disassembler needs of the text helpers, the code-name tables, the analyser, the run trace, the
// breakpoints and the display schemes.
#include "codec/disasm/neighbours.h"
#include "karveth/codenames.h"
#include "karveth/texthelpers.h"

int IstextA(int) { return 0; }
int IstextW(uint16_t) { return 0; }
int Stringtotext(const char*, int, char*, int) { return 0; }
const char* Findcodename(int, uint32_t) { return nullptr; }
int Getbprelname(Module*, uint32_t, int32_t, char* text, int) {
  if (text) text[0] = '\0';
  return 0;
}
const Registers* Getruntraceregisters(int) { return nullptr; }
const void* Getactivebreakpoint(uint32_t) { return nullptr; }
const Syntaxscheme* Findsyntaxscheme(int) { return nullptr; }
