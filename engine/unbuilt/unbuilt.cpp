// Services that are declared for the plug-in interface and the other subsystems but not built yet. Each one reports
// failure as its declaration says, so that callers take their error path. A service leaves this file when it is built;
// the file goes when it is empty.

#include "karveth/platform.h"

// The error box, until the status line is built.
extern "C" void Error(const char*, ...) {}
