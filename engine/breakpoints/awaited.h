// Dialogs of the framework that the breakpoint front end opens, declared here until their owner declares them.
// Until they are built, engine/unbuilt holds stand-ins that report Cancel.
#pragma once

#include <cstdint>

#include "karveth/platform.h"

// The conditional logging breakpoint dialog and the window-procedure breakpoint dialog: 1 after OK with pausing set
// to never and nothing logged (the caller deletes the breakpoint), 0 after any other OK (the caller keeps an active
// breakpoint with the pass count given back), -1 after Cancel or for address 0.
int Editcondbreakxy(uint32_t address, uint32_t* passcount, uint32_t nameflags, int font, int x, int y);
int Editwinprocbreakxy(HWND window, uint32_t address, uint32_t* passcount, int font, int x, int y);
