// The main frame's window procedure, the MDI client's subclass and the frame's options.
#pragma once

#include "engine/settings/options.h"  // gShowtoolbar, gStatusintoolbar ("Status in toolbar": the run-status
                                      // indicator sits in the toolbar), gTopmostwindow
#include "karveth/frame.h"

#ifdef _WIN32
#include <windows.h>

LRESULT CALLBACK Mainframeproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK Mdiclientproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The menu bar, built from the menu table.
HMENU Createmainmenu();
// The position of the menu bar's popup titled "&Window", 0 when there is none.
int Findwindowmenu(HMENU menubar);
// The MDI client's rectangle in the frame's client area: below the toolbar and above the status line.
RECT Mdiclientrect(HWND frame);
// Releases the toolbar's bitmaps.
void Releasetoolbar();
#endif

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Shows or hides the toolbar strip and moves the MDI client to fit.
void Showtoolbar(int show);
KARVETH_END
