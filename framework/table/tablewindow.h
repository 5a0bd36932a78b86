// What the table window's own files share beside the exported services.
#pragma once

#include "karveth/table.h"

// Repaints a table window: at once with TABLEMODE_REPAINTNOW, else at the next WM_PAINT.
void Repainttable(const Tablewindow& table, HWND window);
// Repaints only the column bar.
void Repaintbar(const Tablewindow& table, HWND window);
// Writes the window's [Placement] (with TABLEMODE_PLACEMENT), [Appearance] and [Columns].
void Savetableappearance(Tablewindow& table, HWND window);
// The context menu: appends the framework's items to the owner's menu (or a new one), tracks it and acts on the
// framework's ids. Returns an id that it left to the owner, else 0.
LRESULT Tablemenu(Tablewindow& table, HWND window, HMENU ownermenu);
// Set while the context menu comes from the keyboard, so that it opens inside the window.
extern bool gKeyboardmenu;
