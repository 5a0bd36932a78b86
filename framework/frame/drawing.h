// The drawing objects of the frame and the status line: palette colours and brushes, and the status font with its
// measures. They stand in for the display schemes' shared objects until those are built, and go then.
#pragma once

#include <windows.h>

COLORREF Palettergb(int index);
HBRUSH Palettebrush(int index);
HPEN Palettepen(int index);
HFONT Statusfont();
int Statuslineheight();  // of the status font's lines
int Statuscharwidth();   // average character width of the status font
// Releases what was made here.
void Releasedrawing();
