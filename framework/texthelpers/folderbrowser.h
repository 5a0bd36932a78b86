// The folder picker of the options dialogs.
#pragma once

#include "karveth/platform.h"

// Lets the user choose a folder, starting at the one in `path` (PATHLEN characters), which receives the choice.
// `owner` NULL means the main window. 0 when a folder was chosen; -1 when cancelled or when the shell offers no
// folder browser.
int Browsefolder(HWND owner, const char* title, char* path);
