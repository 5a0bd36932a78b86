// What the frame, start-up and the main loop took from the services of later parts while those were being built:
// every such service is built now and declared by its owner, so this file only gathers the owners' headers. Its
// includers are to take the headers they need directly, and the file to go.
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

