// Declared services of the log window, not built yet. A service leaves this file when it is built; the file goes when
// it is empty.

#include "karveth/log.h"

void Addtolist(uint32_t, int, const char*, ...) {}
