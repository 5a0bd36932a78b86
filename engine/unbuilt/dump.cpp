// Declared services of the dump windows, not built yet. Each reports failure as its declaration says, so that callers
// take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"
#include "karveth/dump.h"
#include "views/dump/awaited.h"

void Movecpufocus(HWND, int) {}
