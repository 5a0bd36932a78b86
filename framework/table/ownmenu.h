// A window's own context menu, tracked together with the standard items of its table.
#pragma once

#include "karveth/platform.h"
#include "karveth/table.h"

// Lets the table add its standard items to the window's own menu, tracks it and destroys it. The chosen id that the
// table left to the owner, 0 when none.
UINT Trackownmenu(Tablewindow& table, HWND window, HMENU menu);
