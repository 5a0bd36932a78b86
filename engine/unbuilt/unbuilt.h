// Stand-in declarations of services that the frame, start-up and the main loop call but whose owners have not
// declared them yet. Each declaration moves to its owner's header when that lands, and leaves this file; the bodies
// in unbuilt.cpp report failure until the service is built.
#pragma once

#include "engine/session/runstate.h"
#include "framework/texthelpers/folderbrowser.h"
#include "karveth/breakpoints.h"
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

// The run trace.
void Addtoruntrace(Registers* registers, int skipped);
void Addruntracemessage(const char* text);

// The CPU window.
enum {
  CPUMODE_PUSHCODEPLACE = 0x1,
  CPUMODE_CENTRE = 0x4,
  CPUMODE_VIEWBYCOMMAND = 0x100,
};
void Redrawdisassembler(void);
void Validatecpupanes(void);
void Setcpu(uint32_t threadid, uint32_t asmaddress, uint32_t dumpaddress, uint32_t stackaddress, int mode);
uint32_t Getcputhreadid(void);

// Run trace.
int Startruntrace(struct Registers* registers);
int Runtracesteps(void);

// Dialogs.
int Optionsdialog(int appearance);
int Edittracecondition(int font);
int Opencalldlldialog(int mode);
int Editarguments(void);
int Selectimplibs(int font);
int Configurejit(void);
int Configureexplorer(void);
void Showaboutbox(void);
int Editinspectorsettings(char* expression, int* firstlimit, int* secondlimit, uint32_t threadid);
HWND Createinspectorwindow(int reserved, const char* expression, int firstlimit, int secondlimit, uint32_t threadid);
int Getexpressionxy(const char* title, uint32_t* address, int firstchar, int nametype, uint32_t threadid, int font,
                    int x, int y);

KARVETH_END

// As the session reset declares it.
void Deleteruntrace();
