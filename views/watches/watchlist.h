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

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
extern int32_t gWatchcount;

// Set when watches may have been added or removed behind the list's back (a user-data file was read, a module went);
// every watch service renumbers first.
extern int32_t gWatchesdirty;

// Closes the gaps that names removed behind the list's back left, and counts the watches.
void Renumberwatches(void);
KARVETH_END
