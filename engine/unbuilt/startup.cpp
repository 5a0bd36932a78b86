// Declared services of start-up and the status line, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/startup/startup.h"
#include "karveth/platform.h"

extern "C" void Error(const char*, ...) {}
extern "C" void Message(uint32_t, const char*, ...) {}

char gIniname[PATHLEN];
HWND gMainwindow;
HWND gMdiclient;
int gRestoringwindows;
HMODULE gShell32;
int gPlatform = PLATFORM_NT;
int gHardbpsupported = 1;
uint32_t gCpufeatures = 0;
HMODULE gPsapi;
HMODULE gKernel32;
HMODULE gDbghelp;
char gSystemdirectory[PATHLEN];
extern "C" void Addtolist(uint32_t, int, const char*, ...) {}
extern "C" void Updatelist(void) {}
uint32_t gJitprocessid;
HANDLE gJitevent;
char gExepath[PATHLEN];
