// Services of other parts that the debug-event handler, run control and the openers rely on, declared here until
// their owners declare them. Until they are built, engine/unbuilt holds stand-ins that find nothing and do nothing.
#pragma once

#include "karveth/cpu.h"

#include <cstdint>
#include <cstdio>

#include "base/range.h"
#include "engine/breakpoints/memory.h"
#include "engine/memory/awaited.h"
#include "engine/runtrace/record.h"
#include "karveth/breakpoints.h"
#include "karveth/modules.h"
#include "karveth/infowindows.h"
#include "karveth/platform.h"
#include "karveth/threads.h"

// Declared as the frame's stand-ins declare them.
KARVETH_BEGIN
HWND Createmodulewindow(void);
KARVETH_END

// The import libraries and the call-argument decoder: Processimplibs.
#include "karveth/objects.h"

// The loader program that runs a debugged DLL.
#include "karveth/calldll.h"
