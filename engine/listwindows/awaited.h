// Services of other subsystems that the list windows call, declared here until their owners declare them. Until they
// are built, engine/unbuilt holds stand-ins that report failure.
#pragma once

#include <cstdint>

#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN
// The module's Names window.
HWND Createnamewindow(Module* module);
// The run trace's number of recorded steps, and the profile of a range.
int Runtracesize(void);
HWND Createprofilewindow(uint32_t base, uint32_t size);
// Rebuilds the call tree from a procedure (0: the one shown).
int Buildcalltree(uint32_t procedure, int mode);
KARVETH_END

