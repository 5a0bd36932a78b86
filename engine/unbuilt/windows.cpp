// Declared services of the windows that the View menu opens, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"


// Awaited by the list windows (engine/listwindows/awaited.h).
