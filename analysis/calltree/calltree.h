// The services of karveth/calltree.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/calltree.h"

KARVETH_BEGIN

// Moves in the history by the mode and fills gCalltree for the procedure then shown; repaints the window.
void Buildcalltree(uint32_t address, int mode);

// Opens or activates the Call tree window with the tree of the procedure at the address as a new history entry (0:
// an empty tree). NULL when the window cannot be made.
HWND Createcalltreewindow(uint32_t address);

KARVETH_END
