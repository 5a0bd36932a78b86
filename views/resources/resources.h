// The services of karveth/resources.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/resources.h"

KARVETH_BEGIN

// The Resources and Resource strings windows of a module; NULL when they cannot be opened.
HWND Createresourcewindow(Module* module);
HWND Createresourcestringwindow(Module* module);

KARVETH_END
