// The services of karveth/sorteddata.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/sorteddata.h"

KARVETH_BEGIN

// The display row of the item that contains the address, or -1. Only for tables with a real sort callback. For the
// program's own windows; not exported.
int Findsortedrow(Sorteddata* table, uint32_t address);
// The table whose display order is being built while its sort callback runs, else NULL. Its items and version stay
// as they are for the length of the sort (see framework/sorteddata/sortkeys.h).
const Sorteddata* Sortingtable(void);

KARVETH_END
