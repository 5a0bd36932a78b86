// The services of karveth/watches.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/watches.h"

KARVETH_BEGIN

// The Watch expressions window; its rows are the watches, numbered by the window itself.
extern Tablewindow gWatchwindow;

KARVETH_END
