// The services of karveth/watches.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/watches.h"

KARVETH_BEGIN

// Opens an inspector of the expression over rows x columns values of %A and %B, with the registers of the thread
// (0: the thread the CPU window shows); with the window of an inspector instead of NULL, changes that inspector.
// The window, or 0.
HWND Createinspectorwindow(HWND inspector, const char* expression, int rows, int columns, uint32_t threadid);

KARVETH_END
