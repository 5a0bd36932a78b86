#include "framework/table/options.h"

int gDefaultfont = 1;
int gDefaultcolours = 0;
int gDefaulthighlighting = 0;
int gHorizontalscroll = 0;
int gRestorewindowpositions = 1;
int gRestorecolumnwidths = 0;
int gScrollmdi = 0;
int gSnowfree = 0;
int gHighlightsortedcolumn = 0;

HWND gTopmostchild;
