// The services of karveth/infowindows.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/infowindows.h"
#include "views/handles/handlenames.h"

KARVETH_BEGIN

// Most specific first, so that the first root whose prefix matches is the one to show.
extern Registryroot gRegistryroots[REGISTRYROOT_COUNT];

// Learns the native prefixes of the registry roots; once at start-up, after the system services are bound.
void Initregistrykeynames(void);
// Rebuilds gHandles and repaints the window when it is open. The number of handles listed, 0 when the system's
// handle list cannot be read.
int Updatehandlelist(void);

KARVETH_END
