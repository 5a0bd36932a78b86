// Services of other subsystems that the list windows call, declared here until their owners declare them. Until they
// are built, engine/unbuilt holds stand-ins that report failure.
#pragma once

#include <cstdint>

#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/runtrace.h"

KARVETH_BEGIN
// The module's Names window.
HWND Createnamewindow(Module* module);
// The module's resources and resource strings.
HWND Createresourcewindow(Module* module);
HWND Createresourcestringwindow(Module* module);
// Rebuilds the call tree from a procedure (0: the one shown).
int Buildcalltree(uint32_t procedure, int mode);
KARVETH_END

