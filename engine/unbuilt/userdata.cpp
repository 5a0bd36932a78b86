// Declared services of the user-data files, not built yet. Each reports failure as its declaration says, so that
// callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/modules/awaited.h"

int Loaduserdata(Module*, uint32_t, uint32_t, int) { return -1; }
int Saveuserdata(Module*) { return -1; }
