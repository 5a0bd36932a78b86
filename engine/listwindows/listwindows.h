// The engine's list windows over the session tables. Each opens its window, or repaints and activates it when open,
// and returns its handle; NULL when the window class cannot be registered or the window created.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN
HWND Createbreakpointwindow(void);
HWND Creatememorywindow(void);
HWND Createheapwindow(void);
HWND Createmodulewindow(void);
KARVETH_END
