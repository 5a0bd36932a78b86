// Watch expressions and inspectors: expressions that the user keeps in view, evaluated again at every repaint.
//
// Watch n (1-based) is the name of type NAMETYPE_WATCH at address n, so the watches travel with the user-data files;
// they occupy 1 .. gWatchcount without gaps.
#pragma once

#include "karveth/platform.h"
#include "karveth/table.h"

KARVETH_BEGIN

enum {
  WATCH_MAX = 4096,        // watches that may exist
  INSPECTOR_MAXROWS = 65535,
  INSPECTOR_MAXCOLUMNS = 16,
};

// Inserts the expression as watch n, moving watches n.. one place down; n below 1 inserts first, n above the count
// appends. The new count, or -1 for a negative n, a NULL or empty text, or when WATCH_MAX watches exist.
KARVETH_API int Insertwatch(int n, const char* expression);
// Deletes watch n (1 .. count) and moves the later ones up. The new count, -1 when n is out of range.
KARVETH_API int Deletewatch(int n);
// Copies watch n's expression into a buffer of TEXTLEN; its length, 0 when n is out of range.
KARVETH_API int Getwatch(int n, char* text);
// Opens the Watch expressions window, or brings the open one forward; 0 when it cannot be opened.
KARVETH_API HWND Createwatchwindow(void);

KARVETH_END
