// The MDI client's children: which one is active, and opening a new one without disturbing it.
#pragma once

#include <windows.h>

// The active MDI child, null when there is none; `maximised`, when given, tells whether that child is maximised.
HWND Activemdichild(BOOL* maximised = nullptr);

// Opens a child of the MDI client as CreateMDIWindowA does, with `style` as its window style. Over a maximised active
// child the new one opens maximised too, and never minimised: the client keeps at most one child maximised, so a child
// opened in its normal size would take the other out of its maximised size. The frame's title then names the new one.
HWND Createmdichild(const char* classname, const char* title, DWORD style, int x, int y, int width, int height);
