// The window procedure of the stand-alone dump windows, to which the CPU window's dump panes hand what they do not
// handle themselves.
#pragma once

#include "karveth/dump.h"

// The dump record of a dump window, NULL before it is stored or for another window.
Dumpdescriptor* Dumpofwindow(HWND window);
LRESULT CALLBACK Dumpwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
