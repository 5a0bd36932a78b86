// Declared services of the dump windows, not built yet. Each reports failure as its declaration says, so that callers
// take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/dump.h"

HWND Createdumpwindow(const char*, uint32_t, uint32_t, uint32_t, uint32_t, Dumpdecoder*) { return nullptr; }
