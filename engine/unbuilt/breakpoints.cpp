// Declared services of breakpoints and the hit trace, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "base/range.h"
#include "engine/memory/awaited.h"
#include "engine/session/awaited.h"
#include "karveth/modules.h"

Range Appliedmembreakpointpages() { return {}; }
// Without memory breakpoints there are no protections to lift or apply.
int Disablemembreakpoint() { return 0; }
int Activatemembreakpoint() { return 0; }
void Maskbreakpoints(uint8_t*, uint32_t, uint32_t) {}
void Deletebreakpoints(uint32_t, uint32_t, int) {}
int Modifyhittrace(uint32_t, uint32_t, int) { return -1; }
int Freehittrace(Module*) { return -1; }
void Forgetmembreakpoint() {}
void Clearpendingbreakpoints() {}
void Destroybreakpoint(Itemheader*) {}
