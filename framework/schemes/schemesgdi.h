// The drawing objects of the display schemes: palette brushes and pens and the fonts, made at start-up from the
// definitions in schemes.h and released at the very end of shutdown.
#pragma once

#include "framework/schemes/schemes.h"
#include "karveth/platform.h"

extern COLORREF gPalette[PALETTE_COLOURS];  // matched to the display
extern HBRUSH gBrushes[PALETTE_COLOURS];
extern HPEN gPens[PALETTE_COLOURS];         // one pixel wide

extern LOGFONTA gDefaultlogfonts[USERFONTS];
extern LOGFONTA gLogfonts[USERFONTS];       // the user's definitions, as they are saved
extern HFONT gFonts[FONTS];
extern int gLucidafound;                    // the family "Lucida Console" exists
extern int gRasterfound;                    // a raster "MS Sans Serif" exists
extern int gTerminalfound;                  // the face "Terminal" exists

// Builds palette, colour schemes, fonts and syntax schemes and reads the user's definitions from [Colours], [Fonts]
// and [Syntax]. Needs the main window, whose display the palette is matched to.
void Buildschemes();
// Writes [Colours], [Fonts] and [Syntax].
void Saveschemes();
// Releases the fonts, brushes and pens and the font resource added at start-up.
void Releaseschemes();
