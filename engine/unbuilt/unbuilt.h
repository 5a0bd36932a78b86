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
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/dump/awaited.h"
#include "views/dump/dumpwindow.h"
#include "views/dump/history.h"

KARVETH_BEGIN

// Lists and their windows.
extern Tablewindow gWatchwindow;  // Watch

KARVETH_END

// Stand-ins of the CPU window's neighbours, in C++ as their owners declare them.

// The entry dialogs at a screen point are in karveth/dialogs.h.

// Saves a dump's range as text to a file the user chooses. 0 or -1.

