// Declared services of the dialogs of the main menu, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"

int Selectimplibs(int) { return -1; }
