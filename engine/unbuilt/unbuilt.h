// Stand-in declarations of services that the frame, start-up and the main loop call but whose owners have not
// declared them yet. Each declaration moves to its owner's header when that lands, and leaves this file; the bodies
// in unbuilt.cpp report failure until the service is built.
#pragma once

#include "engine/events/awaited.h"  // pending breakpoints, the run trace, the CPU window
#include "engine/session/runstate.h"
#include "framework/texthelpers/folderbrowser.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"

KARVETH_BEGIN

// Lists and their windows.
HWND Createmodulewindow(void);
HWND Creatememorywindow(void);
HWND Createheapwindow(void);
HWND Createbreakpointwindow(void);
HWND Createpatchwindow(void);
HWND Creatertracewindow(void);
HWND Createwinwindow(void);
HWND Createhandlewindow(void);
HWND Createsehwindow(void);
HWND Createwatchwindow(void);
HWND Createreferencewindow(const char* title);
HWND Createsourcelistwindow(void);
HWND Createtextfilewindow(const char* path);
HWND Createcallstackwindow(uint32_t threadid);
HWND Createcalltreewindow(void* procedure);
int Showsourcefile(const char* path, int line, int flag);
void Updatewindowlist(void);
void Updatehandlelist(void);

// The CPU window (Setcpu and its modes are in engine/memory/awaited.h).
uint32_t Getcputhreadid(void);

// Run trace.
int Startruntrace(struct Registers* registers);
int Runtracesteps(void);

// Dialogs.
int Optionsdialog(int appearance);
int Edittracecondition(int font);
int Hardbreakpoints(int mode);
int Opencalldlldialog(int mode);
int Selectimplibs(int font);
int Editinspectorsettings(char* expression, int* firstlimit, int* secondlimit, uint32_t threadid);
HWND Createinspectorwindow(int reserved, const char* expression, int firstlimit, int secondlimit, uint32_t threadid);

KARVETH_END

// As the session reset declares it.
void Deleteruntrace();
