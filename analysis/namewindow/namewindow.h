// The services of karveth/namewindow.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/namewindow.h"

KARVETH_BEGIN

// Opens, or activates, the Names window of the module, or the All names window for NULL. NULL on failure.
HWND Createnamewindow(Module* module);
// Rebuilds the rows of the module's Names window from the name table.
void Updatenamelist(Module* module);
// Feeds one typed character to the type-to-find state that all Names windows and the References window share.
void Addsearchchar(HWND window, int character);
// The typed text, in upper case, while `window` owns a search that is not empty; else NULL.
const char* Typedsearchtext(HWND window);

KARVETH_END
