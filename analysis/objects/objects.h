// The services of karveth/objects.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/objects.h"

KARVETH_BEGIN

// Scans an object file or library against the module's code. 0 when something was found, 1 when nothing matched,
// -1 on failure; `message` (TEXTLEN, may be NULL) receives the result text, which is also logged.
int Scanobjectfile(const char* path, Module* module, char* message);
// Reads an import library for the names of its ordinals. 0 when ordinals were resolved, 1 when it held none, -1 on
// failure. With `show`, the scan is logged and shows its progress; without, only the status line tells of it.
int Scanimportlibrary(const char* path, char* message, int show);

// Removes the pending key presses of the scan window; Space or Esc among them requests an interrupt.
void Checkscaninterrupt(void);

// The "Scan object files" dialog for the module that holds the address. -1 for an address outside every module or
// when the list cannot be made, else the dialog's result.
int Scanobjectfiles(uint32_t address, int font);
// The "Select import libraries" dialog. -1 when the list cannot be made, else the dialog's result.
int Selectimplibs(int font);
// Reads every import library of the settings file, quietly.
void Processimplibs(void);

KARVETH_END
