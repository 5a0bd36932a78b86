// The services of karveth/infowindows.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/infowindows.h"

KARVETH_BEGIN

// Rebuilds gWindows from the debuggee and repaints the window when it is open.
void Updatewindowlist(void);
// The window procedure of a window of the debuggee, 0 when it cannot be learned.
uint32_t Getwindowproc(uint32_t window);

KARVETH_END
