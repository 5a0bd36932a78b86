// Declared services of the CPU and information windows, not built yet. Each reports failure as its declaration says,
// so that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "codec/known/neighbours.h"
#include "engine/unbuilt/unbuilt.h"

Tablewindow gWatchwindow;
