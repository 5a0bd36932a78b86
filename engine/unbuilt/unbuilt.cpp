// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "engine/startup/startup.h"
#include "framework/table/standins.h"
#include "karveth/platform.h"

// The error box, until the status line is built.
extern "C" void Error(const char*, ...) {}

// The status line, until it is built: messages are dropped.
extern "C" void Message(uint32_t, const char*, ...) {}

// What start-up sets, until it is built: no frame, and settings in the current folder.
HWND gMainwindow;
HWND gMdiclient;
char gIniname[PATHLEN] = "karveth.ini";
int gRestoringwindows;

// The Call DLL export dialog, until it is built: never open.
HWND gCalldlldialog;
