// The services of karveth/infowindows.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/infowindows.h"

KARVETH_BEGIN

// Reads the chain of the CPU window's thread into gSehchain. `title` (TEXTLEN, or NULL) receives "SEH chain of "
// and the thread's long name, or "SEH chain" without a known thread.
void Updatesehchain(char* title);

KARVETH_END
