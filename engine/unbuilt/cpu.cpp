// Declared services of the CPU window, not built yet. Each reports failure as its declaration says, so that callers
// take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/events/awaited.h"
#include "engine/memory/awaited.h"
#include "engine/modules/awaited.h"
#include "engine/session/awaited.h"
#include "karveth/cpu.h"
#include "karveth/memory.h"
#include "karveth/platform.h"

int Comparewindows(const Itemheader*, const Itemheader*, int) { return 0; }
int Comparehandles(const Itemheader*, const Itemheader*, int) { return 0; }
