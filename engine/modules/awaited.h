// Services of the debug information and the call pairs that the module code relies on, declared here until their owners declare them. Until they are built, engine/unbuilt holds stand-ins.
#pragma once

#include <cstdint>

#include "karveth/callpairs.h"
#include "karveth/modules.h"
#include "karveth/userdata.h"

// Reads the module's debug information.
int Readdebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path);
// Forget the source lines of a range and the debug information of a module.
void Deletelinerange(uint32_t start, uint32_t end);
void Deletedebuginfo(Module* module);
// The process handle given to the system symbol handler, 0 while none is open.
extern HANDLE gSymprocess;
