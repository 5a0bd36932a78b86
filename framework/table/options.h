// The options that table windows follow, each held in the [Settings] key named beside it, and the one MDI child that
// "Always on top" keeps above the others.
#pragma once

#include "karveth/platform.h"

extern int gDefaultfont;             // "Index of default font": font of new windows, 0..7
extern int gDefaultcolours;          // "Index of default colours": colour scheme of new windows, 0..7
extern int gDefaulthighlighting;     // "Index of default syntax highlighting": 0..4
extern int gHorizontalscroll;        // "Horizontal scroll": new windows show a horizontal scroll bar
extern int gRestorewindowpositions;  // "Restore window positions"
extern int gRestorecolumnwidths;     // "Restore width of columns"
extern int gScrollmdi;               // "Scroll MDI": windows may be placed beyond the MDI client
extern int gSnowfree;                // "Snow-free drawing": rows are composed off-screen
extern int gHighlightsortedcolumn;   // "Highlight sorted column"

extern HWND gTopmostchild;           // 0 none
