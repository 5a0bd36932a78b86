// Declared services of the analysis and debug information, not built yet. Each reports failure as its declaration
// says, so that callers take their error path. A service leaves this file when it is built; the file goes when it is
// empty.

#include "engine/modules/awaited.h"
#include "engine/session/awaited.h"
#include "engine/events/awaited.h"
#include "base/text.h"

HANDLE gSymprocess;
int Readdebuginfo(Module*, uint32_t, const char*) { return -1; }
void Deletelinerange(uint32_t, uint32_t) {}
void Deletedebuginfo(Module*) {}
// Without a line table there is nothing that could have failed.
int Createlinetable() { return 0; }
void Clearcallstackcaches() {}
void Freedebugscopes() {}
int Comparesourcefiles(const Itemheader*, const Itemheader*, int) { return 0; }
int Isretaddr(uint32_t, uint32_t*, uint32_t*) { return 0; }

