// The engine's own side of the module table, beside the services of karveth/modules.h.
#pragma once

#include "base/bytes.h"
#include "karveth/modules.h"

// The Executable modules window's class; its window is gModulewindow.
#define MODULEWINDOW_CLASS "AMODULE"

// Whether a module file is one of the platform's own DLLs whatever its path: under Wine the built-in DLLs, some of
// which load from Wine's library folder rather than the system directory, say so in their DOS stub.
bool Isplatformbuiltin(Byteview file);
// Whether a module at this path is a system DLL: it lies in the system directory (or, under WOW64, in the
// directory of the 32-bit system DLLs).
bool Issystempath(std::string_view path, std::string_view systemdirectory, std::string_view wow64directory);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The FileVersion of a file's version resource, at most 31 characters; the length, 0 when there is none.
int Getfileversion(const char* path, char* version);

// Reads a new module's PE file once. Returns its Pestate-like result: 0 success, 1 the file cannot be opened or read,
// 2 bad format, 3 out of memory; -1 for a NULL module.
int Readmodulefile(Module* module);
// Makes a short name (a buffer of at least 9 characters) unique among the modules at other bases: ABC, ABC_1, ...
void Makeuniquemodulename(char* name, uint32_t base);

// The callbacks of the module table: the Executable modules window's columns, and the unloading of a module.
int Comparemodules(const Itemheader* first, const Itemheader* second, int criterion);
void Unloadmodule(Itemheader* module);
// Orders fixups by address: -1, 0 or 1, as the PE reader sorts them.
int Comparefixups(const Fixup* first, const Fixup* second);
// The destroy callback of the DLL-handle table.
void Closedllhandle(Itemheader* dllhandle);

// The exports ExitThread and ExitProcess of KERNEL32, 0 until known. KERNEL32 may forward ExitThread, which then stays
// 0.
extern uint32_t gExitthreadaddress;
extern uint32_t gExitprocessaddress;
// A DLL was loaded or unloaded: the modules are to be listed again.
extern int gModuleschanged;
KARVETH_END
