// Declared services of the windows that the View menu opens, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"
#include "engine/listwindows/awaited.h"

HWND Creatertracewindow(void) { return nullptr; }
HWND Createwinwindow(void) { return nullptr; }
HWND Createhandlewindow(void) { return nullptr; }
HWND Createsehwindow(void) { return nullptr; }
HWND Createwatchwindow(void) { return nullptr; }
HWND Createcallstackwindow(uint32_t) { return nullptr; }
HWND Createcalltreewindow(void*) { return nullptr; }
HWND Createinspectorwindow(int, const char*, int, int, uint32_t) { return nullptr; }
void Updatewindowlist(void) {}
void Updatehandlelist(void) {}

// Awaited by the list windows (engine/listwindows/awaited.h).
HWND Createnamewindow(Module*) { return nullptr; }
HWND Createresourcewindow(Module*) { return nullptr; }
HWND Createresourcestringwindow(Module*) { return nullptr; }
int Runtracesize(void) { return 0; }
HWND Createprofilewindow(uint32_t, uint32_t) { return nullptr; }
int Buildcalltree(uint32_t, int) { return -1; }
