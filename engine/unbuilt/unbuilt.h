// Stand-in declarations of services that the frame, start-up and the main loop call but whose owners have not
// declared them yet. Each declaration moves to its owner's header when that lands, and leaves this file; the bodies
// in unbuilt.cpp report failure until the service is built.
#pragma once

#include "engine/events/awaited.h"  // pending breakpoints, the run trace, the CPU window
#include "engine/listwindows/listwindows.h"
#include "engine/session/runstate.h"
#include "framework/texthelpers/folderbrowser.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/dump/awaited.h"
#include "views/dump/dumpwindow.h"
#include "views/dump/history.h"

KARVETH_BEGIN

// Lists and their windows.
HWND Creatertracewindow(void);
HWND Createwinwindow(void);
HWND Createhandlewindow(void);
HWND Createsehwindow(void);
HWND Createwatchwindow(void);
HWND Createcallstackwindow(uint32_t threadid);
HWND Createcalltreewindow(void* procedure);
void Updatewindowlist(void);
void Updatehandlelist(void);


// Run trace.
int Startruntrace(struct Registers* registers);
int Runtracesteps(void);

// Dialogs.
int Optionsdialog(int appearance);
int Edittracecondition(int font);
int Opencalldlldialog(int mode);
int Editinspectorsettings(char* expression, int* firstlimit, int* secondlimit, uint32_t threadid);
HWND Createinspectorwindow(int reserved, const char* expression, int firstlimit, int secondlimit, uint32_t threadid);

KARVETH_END

// Stand-ins of the CPU window's neighbours, in C++ as their owners declare them.
void Scrollruntracewindow(int stepsback);
// The call stack window.
void Buildcallstack(uint32_t threadid);

// Dumps: copying and searching.
// Copies a dump's range as text, as the dump's copy command does. 0 or -1.
int Copydumpselection(HWND window, Dumpdescriptor* dump, uint32_t start, uint32_t end);
// The entry dialogs at a screen point are in karveth/dialogs.h.

// As the session reset declares it.
void Deleteruntrace();
