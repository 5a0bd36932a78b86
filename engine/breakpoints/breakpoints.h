// The services of karveth/breakpoints.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/breakpoints.h"

KARVETH_BEGIN

// Applies the protections: 0, or -1 when nothing could be protected (the breakpoint is then removed) or the system
// functions are missing. A range protected only in part is reduced to that part.
int Activatemembreakpoint(void);
// Restores the protections found before; the breakpoint stays defined. 0, or -1 when some protection could not be
// restored or had been changed meanwhile (both are logged).
int Disablemembreakpoint(void);

KARVETH_END
