// Declared services of table windows, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/table.h"

LRESULT Broadcast(UINT, WPARAM, LPARAM) { return 0; }
