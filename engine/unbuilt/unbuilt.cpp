// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"

// The error box, until the status line is built.
extern "C" void Error(const char*, ...) {}

// What start-up establishes (engine/startup/startup.h), until it is built.
char gIniname[PATHLEN];
HWND gMainwindow;
HMODULE gShell32;

uint32_t Readmemory(void*, uint32_t, uint32_t, uint32_t) { return 0; }
Module* Findmodule(uint32_t) { return nullptr; }
Fixup* Findfixup(Module*, uint32_t) { return nullptr; }
int Findname(uint32_t, int, char* name) {
  if (name) name[0] = '\0';
  return 0;
}
uint32_t Findnextname(char* name) {
  if (name) name[0] = '\0';
  return 0;
}
