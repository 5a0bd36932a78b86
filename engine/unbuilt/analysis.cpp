// Declared services of the analysis and debug information, not built yet. Each reports failure as its declaration
// says, so that callers take their error path. A service leaves this file when it is built; the file goes when it is
// empty.

#include "engine/modules/awaited.h"
#include "engine/session/awaited.h"
#include "engine/events/awaited.h"
#include "karveth/sources.h"
#include "base/text.h"

// The source-file cache holds nothing yet.
void Clearsourcecache() {}
void Processimplibs() {}
int Scanobjectfiles(uint32_t, int) { return -1; }
