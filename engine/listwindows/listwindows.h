// The engine's list windows over the session tables. Each opens its window, or repaints and activates it when open,
// and returns its handle; NULL when the window class cannot be registered or the window created.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN
HWND Createbreakpointwindow(void);
HWND Creatememorywindow(void);
HWND Createheapwindow(void);
HWND Createmodulewindow(void);
// The draw callback of the Executable modules window; 0 for a NULL buffer or module and for columns above 5.
int Drawmodule(char* text, char* mask, int* flags, void* item, int column);
KARVETH_END
