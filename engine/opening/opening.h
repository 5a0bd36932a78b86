// The services of karveth/opening.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/opening.h"

KARVETH_BEGIN

// The debuggee's file name without directory and extension, its working directory for the next start (empty: its
// own directory), 1 while a DLL runs inside the loader, and the DLL's base once the loader reported it.
extern char gExename[PATHLEN];
extern char gExedir[PATHLEN];
extern int gDebuggingdll;
extern uint32_t gLoadeddll;

// Sets the debuggee path and its arguments to the newest entry of the executable history: the program that the
// restart command starts while no debuggee is loaded.
void Takelastdebuggee(void);

// Rebuilds the history items at the end of the File menu.
void Updatehistorymenu(HMENU filemenu);

// Adds an item per running process but the debugger's own to an empty table of Processentry. The number of
// entries, or -1 when the table has no items or no way to enumerate processes works.
int Listprocesses(Sorteddata* table);

// The dialog "Select process to attach". 0 after an attach, -1 when cancelled.
int Attachdialog(void);

KARVETH_END
