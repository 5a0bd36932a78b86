// Declared services of the session, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/session.h"
#include "engine/session/awaited.h"

// Run control and the main loop.
void Setstatus(int status) { gRunstatus = status; }
