// Declared services of opening and attaching to a debuggee, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"


int Attachdialog(void) { return -1; }
int Attachtoactiveprocess(uint32_t) { return -1; }
