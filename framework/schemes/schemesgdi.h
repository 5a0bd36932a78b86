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
// Makes the font of a user definition; a definition of a face that is missing here gets its nearest stand-in.
HFONT Createuserfont(const LOGFONTA& font);
// The built-in name of user font 0 .. USERFONTS-1.
const char* Defaultfontname(int font);
// Measures one font again with its height adjustment: its character width and line height.
void Measurefont(int font);
// Writes [Colours], [Fonts] and [Syntax].
void Saveschemes();
// Releases the fonts, brushes and pens and the font resource added at start-up.
void Releaseschemes();
