// The list of watches as the Watch expressions window keeps it in view: the first shown and the selected watch,
// which the list services move along when watches come and go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "karveth/watches.h"

extern int32_t gWatchfirst;     // first shown watch, 0-based
extern int32_t gWatchselected;  // selected watch, 1 .. gWatchcount + 1 (the empty row below the last)
// Called after every change of the list; karveth.exe repaints the window there.
extern void (*gWatchchanged)(void);

// The watches' expressions in order, after renumbering when names changed behind the list's back.
std::vector<std::string> Listwatches();
